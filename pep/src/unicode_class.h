// Python's word characters (as its `re` module sees them in text patterns)
// and lower-casing, over UTF-8 text: the requirement grammar and name
// normalisation are defined in those terms, so they must be read the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pep::detail {

// A code point and the number of bytes it takes; an invalid byte decodes as
// itself with length 1 so that scanning always advances.
struct CodePoint {
  char32_t value;
  std::size_t length;
};

CodePoint decode_at(std::string_view text, std::size_t pos);

// Whether a `\b` lies at `pos`: a word character on exactly one side.
bool is_word_boundary(std::string_view text, std::size_t pos);

// str.lower(), the one multi-character mapping and the final sigma included.
std::string python_lower(std::string_view text);

// The number of code points before byte offset `pos`.
std::size_t code_point_offset(std::string_view text, std::size_t pos);

void append_utf8(std::string& out, char32_t c);

}  // namespace pep::detail
