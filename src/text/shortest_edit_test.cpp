#include "text/shortest_edit.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <random>

namespace tolve {
namespace {

using Sequence = std::vector<int>;

std::size_t lcs_length(const Sequence& a, const Sequence& b) {
  std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  return lcs[0][0];
}

// Checks that the pairs stand for a common subsequence and returns its length.
std::size_t common_length(const Sequence& a, const Sequence& b) {
  auto pairs = kept_pairs(a, b);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    auto [i, j] = pairs[p];
    EXPECT_LT(i, a.size());
    EXPECT_LT(j, b.size());
    if (i >= a.size() || j >= b.size()) break;
    EXPECT_EQ(a[i], b[j]);
    if (p > 0) {
      EXPECT_LT(pairs[p - 1].first, i);
      EXPECT_LT(pairs[p - 1].second, j);
    }
  }
  return pairs.size();
}

void expect_longest_common(const Sequence& a, const Sequence& b) {
  SCOPED_TRACE(fmt::format("{} -> {}", a, b));
  EXPECT_EQ(common_length(a, b), lcs_length(a, b));
}

TEST(KeptPairs, EdgeSequences) {
  expect_longest_common({}, {});
  expect_longest_common({1, 2}, {});
  expect_longest_common({}, {1, 2});
  expect_longest_common({1, 2, 3}, {1, 2, 3});
  expect_longest_common({1, 2, 3}, {4, 5});
  expect_longest_common({1, 1, 1, 1}, {1, 1});
  expect_longest_common({1, 2, 1, 2, 1}, {2, 1, 2, 1, 2});
}

// Small alphabets make many alignments tie; edited copies and unrelated
// sequences give few and many edits, with odd and even length differences.
TEST(KeptPairs, FindsALongestCommonSubsequence) {
  std::mt19937 random(20261214);
  auto pick = [&random](int bound) { return static_cast<int>(random() % bound); };
  auto sequence = [&pick](int length, int alphabet) {
    Sequence s;
    for (int i = 0; i < length; ++i) s.push_back(pick(alphabet));
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    Sequence a = sequence(pick(30), 2 + pick(4));
    Sequence b = a;
    if (round % 2 == 0) {
      b = sequence(pick(30), 2 + pick(4));
    } else {
      for (int edits = pick(6); edits > 0; --edits) {
        int at = pick(static_cast<int>(b.size()) + 1);
        if (pick(2) == 0 && at < static_cast<int>(b.size())) {
          b.erase(b.begin() + at);
        } else {
          b.insert(b.begin() + at, pick(5));
        }
      }
    }
    expect_longest_common(a, b);
  }
}

// Past the search's cost limit (hundreds of edits) the pairs need not be a
// longest common subsequence, but they stay a common one.
TEST(KeptPairs, StaysACommonSubsequenceOnCostlyShapes) {
  std::mt19937 random(25);
  auto sequence = [&random](std::size_t length, int alphabet, int first = 0) {
    Sequence s;
    for (std::size_t i = 0; i < length; ++i) {
      s.push_back(first + static_cast<int>(random() % alphabet));
    }
    return s;
  };
  auto mostly_a = [&random](std::size_t length) {
    Sequence s;
    for (std::size_t i = 0; i < length; ++i) s.push_back(random() % 10 == 0 ? 1 : 0);
    return s;
  };
  Sequence counting(20000), reversed(20000);
  for (int i = 0; i < 20000; ++i) counting[i] = i, reversed[i] = 19999 - i;
  const struct {
    const char* what;
    Sequence a, b;
  } cases[] = {
      {"nothing in common", counting, sequence(20000, 20000, 20000)},
      {"19 against 16,518, mostly one element", mostly_a(19), mostly_a(16518)},
      {"16,518 against 19, mostly one element", mostly_a(16518), mostly_a(19)},
      {"both long, mostly one element", mostly_a(20000), mostly_a(20000)},
      {"a small alphabet", sequence(20000, 50), sequence(15000, 50)},
      {"reversed", counting, reversed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    common_length(c.a, c.b);
  }
}

// Elements found on one side only are in no common subsequence: however
// many there are, the rest is matched as closely as without them.
TEST(KeptPairs, ElementsOnOneSideOnlyCostNoCommonElement) {
  std::mt19937 random(11);
  Sequence core_a, core_b;
  for (int i = 0; i < 300; ++i) core_a.push_back(static_cast<int>(random() % 4));
  core_b = core_a;
  for (int at = 7; at < 300; at += 29) core_b[at] = static_cast<int>(random() % 4);
  core_b.erase(core_b.begin() + 150, core_b.begin() + 160);
  Sequence a, b;
  int unique = 100;
  for (int element : core_a) {
    for (int i = 0; i < 10; ++i) a.push_back(unique++);
    a.push_back(element);
  }
  for (int element : core_b) {
    b.push_back(element);
    for (int i = 0; i < 10; ++i) b.push_back(unique++);
  }
  EXPECT_EQ(common_length(a, b), lcs_length(core_a, core_b));
}

}  // namespace
}  // namespace tolve
