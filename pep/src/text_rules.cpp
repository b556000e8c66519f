/*
 * Implements the Python-compatible text helpers: white space detection over UTF-8, stripping,
 * ASCII case-insensitive comparison and repr-style quoting. leading_space_length and
 * trailing_space_length are the only places that decide what counts as a space; strip_space and
 * contains_space are built on them.
 */
#include "text_rules.h"

#include <cstdio>

namespace pep {
namespace {

bool is_ascii_space(unsigned char c) {
  // Tab through carriage return, and the four information separators up to the space: the ASCII
  // characters str.isspace accepts.
  return (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20);
}

// The white space characters beyond ASCII, in UTF-8.
bool is_wide_space(std::string_view bytes) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 2) return b(0) == 0xc2 && (b(1) == 0x85 || b(1) == 0xa0);
  if (bytes.size() != 3) return false;
  if (b(0) == 0xe1) return b(1) == 0x9a && b(2) == 0x80;  // U+1680
  if (b(0) == 0xe3) return b(1) == 0x80 && b(2) == 0x80;  // U+3000
  if (b(0) != 0xe2) return false;
  if (b(1) == 0x81) return b(2) == 0x9f;  // U+205F
  // U+2000..U+200A, U+2028, U+2029, U+202F
  return b(1) == 0x80 &&
         ((b(2) >= 0x80 && b(2) <= 0x8a) || b(2) == 0xa8 || b(2) == 0xa9 || b(2) == 0xaf);
}

}  // namespace

std::size_t leading_space_length(std::string_view text) {
  if (text.empty()) return 0;
  if (is_ascii_space(text[0])) return 1;
  // Any other ASCII byte cannot start a multi-byte space, so only a byte from 0x80 up is tried as
  // a 2- or 3-byte sequence.
  if (static_cast<unsigned char>(text[0]) < 0x80) return 0;
  for (std::size_t n : {2, 3}) {
    if (text.size() >= n && is_wide_space(text.substr(0, n))) return n;
  }
  return 0;
}

std::size_t trailing_space_length(std::string_view text) {
  if (text.empty()) return 0;
  if (is_ascii_space(text.back())) return 1;
  if (static_cast<unsigned char>(text.back()) < 0x80) return 0;
  for (std::size_t n : {2, 3}) {
    if (text.size() >= n && is_wide_space(text.substr(text.size() - n))) return n;
  }
  return 0;
}

// Whole characters are removed one at a time from each end; a text made only of spaces comes back
// empty.
std::string_view strip_space(std::string_view text) {
  while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

// Tries every byte offset. A continuation byte never matches, because every wide space starts with
// 0xc2, 0xe1, 0xe2 or 0xe3.
bool contains_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (leading_space_length(text.substr(i))) return true;
  }
  return false;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string quoted(std::string_view text) {
  // As repr() does, single quotes are used unless the text holds a single quote and no double
  // quote. So it's is written "it's" with nothing escaped, while a text holding both kinds gets
  // single quotes and its ' escaped.
  bool has_single = text.find('\'') != std::string_view::npos;
  char quote = has_single && text.find('"') == std::string_view::npos ? '"' : '\'';
  std::string out(1, quote);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (ch == quote || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      // Room for a backslash, 'x', two hex digits and the terminating null; byte 0x01, for
      // example, is written as \x01.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += quote;
  return out;
}

}  // namespace pep
