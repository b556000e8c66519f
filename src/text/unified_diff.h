// The unified diff of two lists of lines, as Python's difflib.unified_diff
// writes it for lines without their ends and its default line terminator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolve {

// Equal lists give no lines. Otherwise: "--- old_label\n", "+++ new_label\n",
// then hunks with three lines of context, each a header "@@ -a,b +c,d @@\n"
// followed by body lines (" ", "-" or "+" and the line) without a line end.
// Changes at most six unchanged lines apart share a hunk; in each change the
// removed lines come before the added ones. The lines kept are those of
// kept_pairs (shortest_edit.h), which bounds the cost of the search.
std::vector<std::string> unified_diff(const std::vector<std::string>& old_lines,
                                      const std::vector<std::string>& new_lines,
                                      std::string_view old_label, std::string_view new_label);

}  // namespace tolve
