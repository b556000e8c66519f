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

void expect_longest_common(const Sequence& a, const Sequence& b) {
  SCOPED_TRACE(fmt::format("{} -> {}", a, b));
  auto pairs = kept_pairs(a, b);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    auto [i, j] = pairs[p];
    ASSERT_LT(i, a.size());
    ASSERT_LT(j, b.size());
    EXPECT_EQ(a[i], b[j]);
    if (p > 0) {
      EXPECT_LT(pairs[p - 1].first, i);
      EXPECT_LT(pairs[p - 1].second, j);
    }
  }
  EXPECT_EQ(pairs.size(), lcs_length(a, b));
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

}  // namespace
}  // namespace tolve
