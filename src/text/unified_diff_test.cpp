/*
 * Checks unified_diff in two ways. Small cases are compared with their whole expected output.
 * Random, very long and costly inputs are checked by applying the diff to the old lines with
 * patched, a small patch interpreter, and comparing the result with the new lines. changed_lines
 * also checks that scattered changes cost no extra '-' or '+' lines. numbered and with build the
 * inputs, so an expected line "10" sits at index 9.
 */
#include "text/unified_diff.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace tolve {
namespace {

using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// Holds "1" to "count", so index i holds the text of i + 1.
Lines numbered(int count) {
  Lines lines;
  for (int i = 1; i <= count; ++i) lines.push_back(std::to_string(i));
  return lines;
}

// The indices are zero-based, so {9, "x"} replaces the line "10". `lines` is taken by value, so
// the caller's list is left as it was.
Lines with(Lines lines, std::initializer_list<std::pair<int, const char*>> changes) {
  for (auto [at, text] : changes) lines[at] = text;
  return lines;
}

TEST(UnifiedDiff, EqualListsGiveNothing) {
  EXPECT_TRUE(unified_diff({}, {}, "old", "new").empty());
  EXPECT_TRUE(unified_diff(numbered(5), numbered(5), "old", "new").empty());
}

// `what` is streamed after a failed check to name the case. `diff` is the entire expected output,
// file headers included.
struct DiffCase {
  const char* what;
  Lines old_lines, new_lines, diff;
};

TEST(UnifiedDiff, WritesHeadersHunkRangesAndBodies) {
  const DiffCase cases[] = {
      {"one changed line in the middle",
       numbered(20),
       with(numbered(20), {{9, "x"}}),
       {"--- old\n", "+++ new\n", "@@ -7,7 +7,7 @@\n", " 7", " 8", " 9", "-10", "+x", " 11", " 12",
        " 13"}},
      {"into an empty list",
       {},
       {"a", "b"},
       {"--- old\n", "+++ new\n", "@@ -0,0 +1,2 @@\n", "+a", "+b"}},
      {"to an empty list", {"a"}, {}, {"--- old\n", "+++ new\n", "@@ -1 +0,0 @@\n", "-a"}},
      {"one line for another",
       {"a"},
       {"b"},
       {"--- old\n", "+++ new\n", "@@ -1 +1 @@\n", "-a", "+b"}},
      {"changes six lines apart share a hunk",
       numbered(20),
       with(numbered(20), {{3, "x"}, {10, "y"}}),
       {"--- old\n", "+++ new\n", "@@ -1,14 +1,14 @@\n", " 1", " 2", " 3", "-4", "+x", " 5", " 6",
        " 7", " 8", " 9", " 10", "-11", "+y", " 12", " 13", " 14"}},
      {"changes seven lines apart do not",
       numbered(20),
       with(numbered(20), {{3, "x"}, {11, "y"}}),
       {"--- old\n", "+++ new\n", "@@ -1,7 +1,7 @@\n", " 1", " 2",  " 3",  "-4",  "+x", " 5",
        " 6",        " 7",        "@@ -9,7 +9,7 @@\n", " 9", " 10", " 11", "-12", "+y", " 13",
        " 14",       " 15"}},
      {"a line added in front",
       numbered(5),
       {"new", "1", "2", "3", "4", "5"},
       {"--- old\n", "+++ new\n", "@@ -1,3 +1,4 @@\n", "+new", " 1", " 2", " 3"}},
      {"a line added at the end",
       numbered(5),
       {"1", "2", "3", "4", "5", "new"},
       {"--- old\n", "+++ new\n", "@@ -3,3 +3,4 @@\n", " 3", " 4", " 5", "+new"}},
      {"removed lines come before added ones",
       {"a", "b", "c", "d"},
       {"a", "x", "y", "d"},
       {"--- old\n", "+++ new\n", "@@ -1,4 +1,4 @@\n", " a", "-b", "-c", "+x", "+y", " d"}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(unified_diff(c.old_lines, c.new_lines, "old", "new"), ElementsAreArray(c.diff))
        << c.what;
  }
}

// The hunk range "a,b" or "a" (a count of 1) as the first line and count.
std::pair<std::size_t, std::size_t> parse_range(const std::string& text) {
  auto comma = text.find(',');
  // A range without a comma has a count of 1, as in "@@ -1 +1 @@". std::stoul throws on text that
  // is not a number.
  if (comma == std::string::npos) return {std::stoul(text), 1};
  return {std::stoul(text.substr(0, comma)), std::stoul(text.substr(comma + 1))};
}

// Applies `diff` to `old_lines` as patch does, checking every context and
// removed line against the old list and every range against its hunk.
Lines patched(const Lines& diff, const Lines& old_lines) {
  Lines result;
  std::size_t next_old = 0;  // the first old line not yet copied
  // diff[0] and diff[1] are the file headers, so the hunks start at index 2. `at` moves past the
  // header here and past the body in the inner loop.
  for (std::size_t at = 2; at < diff.size();) {
    const std::string& header = diff[at++];
    EXPECT_TRUE(header.starts_with("@@ -") && header.ends_with(" @@\n")) << header;
    auto plus = header.find(" +");
    // The old range lies between "@@ -" (4 characters) and " +". The new range runs from after "
    // +" up to " @@\n", which gives a length of size - plus - 2 - 4.
    auto [old_start, old_count] = parse_range(header.substr(4, plus - 4));
    auto [new_start, new_count] = parse_range(header.substr(plus + 2, header.size() - plus - 6));
    // A range with count 0 names the line before it, so its start is already the index that
    // follows. Otherwise the start is one-based: "-7,7" begins at index 6.
    std::size_t first_old = old_count == 0 ? old_start : old_start - 1;
    // Hunks must come in order without overlapping. The old lines between the previous hunk and
    // this one are copied unchanged.
    EXPECT_GE(first_old, next_old) << header;
    result.insert(result.end(), old_lines.begin() + next_old, old_lines.begin() + first_old);
    // The new start must equal the number of lines produced so far, which checks the "+c" half of
    // the header against the old half.
    EXPECT_EQ(new_count == 0 ? new_start : new_start - 1, result.size()) << header;
    std::size_t old_seen = 0, new_seen = 0;
    next_old = first_old;
    for (; at < diff.size() && !diff[at].starts_with("@@"); ++at) {
      const std::string& line = diff[at];
      std::string text = line.substr(1);
      // A context line (' ') is both read from the old list and written to the new one; '-' is
      // only read, '+' only written.
      if (line[0] != '+') {
        EXPECT_LT(next_old, old_lines.size());
        // The EXPECT_LT above reports a body that runs past the old list; this guard keeps the
        // comparison from indexing beyond it.
        if (next_old < old_lines.size()) {
          EXPECT_EQ(old_lines[next_old], text) << header;
        }
        ++next_old;
        ++old_seen;
      }
      if (line[0] != '-') {
        result.push_back(text);
        ++new_seen;
      }
    }
    // The counts in the header must match the body lines just walked.
    EXPECT_EQ(old_seen, old_count) << header;
    EXPECT_EQ(new_seen, new_count) << header;
  }
  // The old lines after the last hunk are copied unchanged. std::min keeps the iterator inside the
  // list when next_old has passed its end.
  result.insert(result.end(), old_lines.begin() + std::min(next_old, old_lines.size()),
                old_lines.end());
  return result;
}

// Starts at index 2 because the file headers "--- " and "+++ " also begin with '-' and '+'.
std::size_t changed_lines(const Lines& diff) {
  std::size_t count = 0;
  for (std::size_t at = 2; at < diff.size(); ++at) {
    if (diff[at].starts_with('-') || diff[at].starts_with('+')) ++count;
  }
  return count;
}

// Random edits of a small alphabet of lines, so that many alignments tie.
TEST(UnifiedDiff, IsAPatchFromOldToNew) {
  // A fixed seed makes every round repeatable, and the SCOPED_TRACE below prints the round and
  // both lists on failure.
  std::mt19937 random(20261214);
  auto pick = [&random](int bound) { return static_cast<int>(random() % bound); };
  for (int round = 0; round < 2000; ++round) {
    Lines old_lines, new_lines;
    // Up to 39 old lines drawn from 'a' to 'd'. Insertions may also use 'e', a line that never
    // appears in the old list.
    for (int i = pick(40); i > 0; --i) old_lines.push_back(std::string(1, 'a' + pick(4)));
    new_lines = old_lines;
    for (int edits = pick(6); edits > 0; --edits) {
      // `at` may equal the size, so an insertion can land at the end. A removal is made only when
      // `at` names an existing line; otherwise a line is inserted.
      int at = pick(static_cast<int>(new_lines.size()) + 1);
      if (pick(2) == 0 && at < static_cast<int>(new_lines.size())) {
        new_lines.erase(new_lines.begin() + at);
      } else {
        new_lines.insert(new_lines.begin() + at, std::string(1, 'a' + pick(5)));
      }
    }
    Lines diff = unified_diff(old_lines, new_lines, "old", "new");
    SCOPED_TRACE(fmt::format("round {}: {} -> {}", round, fmt::join(old_lines, ""),
                             fmt::join(new_lines, "")));
    if (old_lines == new_lines) {
      EXPECT_TRUE(diff.empty());
      continue;
    }
    // A non-empty diff holds at least the two file headers and one hunk header.
    ASSERT_GE(diff.size(), 3u);
    EXPECT_EQ(diff[0], "--- old\n");
    EXPECT_EQ(diff[1], "+++ new\n");
    EXPECT_EQ(patched(diff, old_lines), new_lines);
  }
}

// Changed lines are found on one side only: many of them cost the diff
// neither time nor extra changes.
TEST(UnifiedDiff, HandlesLongListsWithScatteredChanges) {
  // A line changes at every 997th and then every 50th index from 17 on, and one line is erased and
  // one inserted. Each change costs one '-' and one '+', the erase one '-' and the insert one '+',
  // so 2 * changes + 2 holds only if the diff pairs every other line as unchanged.
  for (std::size_t every : {997, 50}) {
    SCOPED_TRACE(fmt::format("a line changed every {}", every));
    Lines old_lines = numbered(100000);
    Lines new_lines = old_lines;
    std::size_t changes = 0;
    for (std::size_t at = 17; at < new_lines.size(); at += every, ++changes) {
      new_lines[at] = "changed";
    }
    new_lines.erase(new_lines.begin() + 5000);
    new_lines.insert(new_lines.begin() + 70000, "inserted");
    Lines diff = unified_diff(old_lines, new_lines, "old", "new");
    EXPECT_EQ(patched(diff, old_lines), new_lines);
    EXPECT_EQ(changed_lines(diff), 2 * changes + 2);
  }
}

// About one line in ten is empty and the rest are "a", which gives long runs of equal lines.
Lines mostly_a(std::size_t count, std::mt19937& random) {
  Lines lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back(random() % 10 == 0 ? "" : "a");
  return lines;
}

// Shapes whose shortest edit script has thousands of edits: the diff takes
// a bounded search's pairing, and stays a patch.
TEST(UnifiedDiff, IsAPatchOnCostlyShapes) {
  // Only the patch is checked here, not how few changes the diff uses.
  std::mt19937 random(5);
  Lines unrelated, blank_every_25th, small_alphabet, few_in_common;
  for (int i = 0; i < 20000; ++i) unrelated.push_back(fmt::format("other {}", i));
  for (int i = 0; i < 20000; ++i) blank_every_25th.push_back(i % 25 == 24 ? "" : "a");
  for (int i = 0; i < 10000; ++i) small_alphabet.push_back(std::to_string(random() % 50));
  for (int i = 0; i < 2000; ++i) few_in_common.push_back(std::to_string(random() % 50));
  // 56 numbered lines with four of them made blank, to stand against runs of "a" broken by blanks.
  Lines template_like = with(numbered(56), {{2, ""}, {9, ""}, {22, ""}, {40, ""}});
  const struct {
    const char* what;
    Lines old_lines, new_lines;
  } cases[] = {
      {"no line in common", numbered(20000), unrelated},
      {"19 lines against 16,518, mostly 'a'", mostly_a(19, random), mostly_a(16518, random)},
      {"16,518 lines against 19, mostly 'a'", mostly_a(16518, random), mostly_a(19, random)},
      {"both long, mostly 'a'", mostly_a(20000, random), mostly_a(20000, random)},
      {"'a' with a blank every 25th against a template", blank_every_25th, template_like},
      {"a small alphabet, reversed", small_alphabet,
       Lines(small_alphabet.rbegin(), small_alphabet.rend())},
      {"few lines in common", Lines(small_alphabet.begin(), small_alphabet.begin() + 1500),
       few_in_common},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(patched(unified_diff(c.old_lines, c.new_lines, "old", "new"), c.old_lines),
              c.new_lines);
  }
}

}  // namespace
}  // namespace tolve
