// The lines two sequences have in common along a short edit script, found
// with Myers' O(ND) difference algorithm in linear space, its cost bounded.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tolve {

// The index pairs (i, j), rising in both, of a common subsequence of `a` and
// `b`: what a script of deletions and insertions from `a` to `b` keeps.
// When a shortest script needs few edits (up to about twice the larger of
// 256 and the square root of the two lengths) this is a longest common
// subsequence, found with time proportional to the length of both times the
// number of edits. Otherwise elements found on one side only are set aside
// and the search on the rest stops at that many edits from either end of
// each stretch, taking the furthest point it reached: the pairs may then be
// fewer than the longest, and the time stays proportional to the length of
// both times that limit. Memory is proportional to the length of both.
// When `comparisons` is given, it receives how many times two elements were
// compared: the work done, which the tests bound.
std::vector<std::pair<std::size_t, std::size_t>> kept_pairs(const std::vector<int>& a,
                                                            const std::vector<int>& b,
                                                            std::size_t* comparisons = nullptr);

}  // namespace tolve
