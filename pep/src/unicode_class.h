// The character classes of Python's `re` module for text patterns, and
// Python's lower-casing, over UTF-8 text: the requirement grammar is defined
// by those patterns, so names and markers must be read the same way.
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
CodePoint decode_before(std::string_view text, std::size_t pos);

// `\w`: letters, numbers and "_".
bool is_word_char(char32_t c);
// `\s`: what str.isspace() accepts.
bool is_space_char(char32_t c);

// Whether a `\b` lies at `pos`: a word character on exactly one side.
bool is_word_boundary(std::string_view text, std::size_t pos);

// str.lower(), the one multi-character mapping and the final sigma included.
std::string python_lower(std::string_view text);

// The number of code points before byte offset `pos`.
std::size_t code_point_offset(std::string_view text, std::size_t pos);

void append_utf8(std::string& out, char32_t c);

}  // namespace pep::detail
