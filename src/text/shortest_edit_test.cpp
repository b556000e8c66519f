#include "text/shortest_edit.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <random>

namespace tolve {
namespace {

using Sequence = std::vector<int>;

// The most edits a search takes from either end of a stretch while it still
// looks for a shortest script, for inputs of fewer than 65,536 elements.
constexpr int kCostLimit = 256;

// Sequences drawn from one seeded generator, so that each input is fixed.
class Draw {
 public:
  explicit Draw(unsigned seed) : random_(seed) {}

  int below(int bound) { return static_cast<int>(random_() % static_cast<unsigned>(bound)); }

  Sequence over(std::size_t length, int alphabet, int first = 0) {
    Sequence s;
    for (std::size_t i = 0; i < length; ++i) s.push_back(first + below(alphabet));
    return s;
  }

  // Mostly 0, with a 1 in about one place in ten: like a text of one line
  // repeated with some blank lines.
  Sequence mostly_zero(std::size_t length) {
    Sequence s;
    for (std::size_t i = 0; i < length; ++i) s.push_back(below(10) == 0 ? 1 : 0);
    return s;
  }

  // `s` after `edits` deletions and insertions at random places.
  Sequence edited(Sequence s, int edits, int alphabet) {
    for (; edits > 0; --edits) {
      auto at = static_cast<std::size_t>(below(static_cast<int>(s.size()) + 1));
      if (at < s.size() && below(2) == 0) {
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), below(alphabet));
      }
    }
    return s;
  }

 private:
  std::mt19937 random_;
};

std::size_t lcs_length(const Sequence& a, const Sequence& b) {
  std::vector<std::size_t> below(b.size() + 1), row(b.size() + 1);
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      row[j] = a[i] == b[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
    }
    std::swap(row, below);
  }
  return below[0];
}

// Checks that the pairs stand for a common subsequence and returns its length.
std::size_t common_length(const Sequence& a, const Sequence& b,
                          std::size_t* comparisons = nullptr) {
  auto pairs = kept_pairs(a, b, comparisons);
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
  Draw draw(20261214);
  for (int round = 0; round < 3000; ++round) {
    Sequence a = draw.over(static_cast<std::size_t>(draw.below(30)), 2 + draw.below(4));
    Sequence b = round % 2 == 0
                     ? draw.over(static_cast<std::size_t>(draw.below(30)), 2 + draw.below(4))
                     : draw.edited(a, draw.below(6), 5);
    expect_longest_common(a, b);
  }
}

// A shortest script of up to twice the cost limit less one edit is still
// found, however the edits lie: unrelated sequences short enough that even
// deleting all of one and inserting all of the other stays under it, and
// copies with nearly that many edits.
TEST(KeptPairs, FindsALongestCommonSubsequenceUpToTheCostLimit) {
  constexpr int kMostEdits = 2 * kCostLimit - 1;
  Draw draw(512);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const int alphabet = 2 + draw.below(7);
    Sequence a, b;
    if (round % 2 == 0) {
      auto length = static_cast<std::size_t>(kMostEdits / 2 - draw.below(20));
      a = draw.over(length, alphabet);
      b = draw.over(kMostEdits - length, alphabet);
    } else {
      a = draw.over(static_cast<std::size_t>(300 + draw.below(1200)), alphabet);
      b = draw.edited(a, kMostEdits - draw.below(64), alphabet);
    }
    EXPECT_EQ(common_length(a, b), lcs_length(a, b));
  }
}

// Past the cost limit the pairs need not be a longest common subsequence,
// but they stay a common one, and cutting each costly stretch where a search
// got furthest keeps most of one: each floor is what the search keeps now.
// The work stays linear: around each element the two searches try at most
// the limit's diagonals each way, so a few times the limit in comparisons.
TEST(KeptPairs, KeepsMostOfACommonSubsequenceWithLinearWorkOnCostlyShapes) {
  constexpr std::size_t kComparisonsPerElement = 4 * kCostLimit;
  Draw none(23), unrelated(24), small(25), mostly(25), few(26), many(27);
  Sequence counting(20000), reversed(20000);
  for (int i = 0; i < 20000; ++i) counting[i] = i, reversed[i] = 19999 - i;
  const struct {
    const char* what;
    Sequence a, b;
    std::size_t at_least;
  } cases[] = {
      {"nothing in common", counting, none.over(20000, 20000, 20000), 0},
      {"unrelated over 1,000 values", unrelated.over(20000, 1000), unrelated.over(20000, 1000),
       897},
      {"19 against 16,518, mostly one element", few.mostly_zero(19), few.mostly_zero(16518), 19},
      {"16,518 against 19, mostly one element", many.mostly_zero(16518), many.mostly_zero(19), 19},
      {"both long, mostly one element", mostly.mostly_zero(20000), mostly.mostly_zero(20000),
       18467},
      {"a small alphabet", small.over(20000, 50), small.over(15000, 50), 3534},
      {"reversed", counting, reversed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t comparisons = 0;
    std::size_t kept = common_length(c.a, c.b, &comparisons);
    EXPECT_GE(kept, c.at_least);
    EXPECT_GE(comparisons, kept);  // each kept pair was compared at least once
    EXPECT_LE(comparisons, kComparisonsPerElement * (c.a.size() + c.b.size()));
  }
}

// Elements found on one side only are in no common subsequence: however
// many there are, the rest is matched as closely as without them.
TEST(KeptPairs, ElementsOnOneSideOnlyCostNoCommonElement) {
  Draw draw(11);
  Sequence core_a = draw.over(300, 4);
  Sequence core_b = core_a;
  for (int at = 7; at < 300; at += 29) core_b[at] = draw.below(4);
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
