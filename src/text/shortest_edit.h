// The lines two sequences have in common along a shortest edit script, found
// with Myers' O(ND) difference algorithm in linear space.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tolve {

// The index pairs (i, j), rising in both, of a longest common subsequence of
// `a` and `b`: what a shortest script of deletions and insertions from `a`
// to `b` keeps. Takes time proportional to the length of both times the
// number of edits, and memory proportional to the length of both.
std::vector<std::pair<std::size_t, std::size_t>> kept_pairs(const std::vector<int>& a,
                                                            const std::vector<int>& b);

}  // namespace tolve
