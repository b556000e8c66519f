// The text rules the packaging standards borrow from Python: what counts as
// white space, ASCII-only case folding and character classes, and how a
// rejected text is quoted.
#pragma once

#include <string>
#include <string_view>

namespace pep {

// Length of the white space character (as Python's str.isspace sees it) that
// starts `text`, or 0. `text` is UTF-8.
std::size_t leading_space_length(std::string_view text);
// Length of the white space character that ends `text`, or 0.
std::size_t trailing_space_length(std::string_view text);

// `text` without white space at either end, like Python's str.strip().
std::string_view strip_space(std::string_view text);
bool contains_space(std::string_view text);

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alnum(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// What may join the letters and digits of a name or a local version label.
inline bool is_separator(char c) { return c == '-' || c == '_' || c == '.'; }
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// `text` in quotes with control characters escaped, as Python's repr() writes
// a text made of printable characters.
std::string quoted(std::string_view text);

}  // namespace pep
