// Walks over UTF-8 text that may hold any bytes: read from a child, a file
// or the command line. Well-formed means as Python's strict decoder takes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolve {

// One character read from UTF-8 text; `length` is 0 when the bytes at that
// offset start no well-formed sequence.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};

// The character whose encoding starts at `pos` (< text.size()) of `text`.
Utf8Char decode_utf8_at(std::string_view text, std::size_t pos);

// The offset of the first ill-formed sequence of `text`, or npos.
std::size_t invalid_utf8_offset(std::string_view text);

// The number of characters of well-formed `text` (the bytes that start a
// sequence); the terminal gives each of them a cell.
std::size_t code_point_count(std::string_view text);

// Replaces each ill-formed UTF-8 sequence of `text` with U+FFFD, one for
// each maximal subpart (as Unicode recommends, and Python's "replace" does).
// Valid text is left as it is, without a copy.
void repair_utf8(std::string& text);

// What Python's UTF-8 decoder says of the first ill-formed sequence of
// `text`: the byte or bytes, their position and why; none for valid text.
std::optional<std::string> utf8_decode_error(std::string_view text);

// What Python's UTF-8 encoder says of `text` as Python holds it, each byte of
// an ill-formed sequence as a surrogate escape ('\udcff' for 0xff): the first
// run of escapes, [start, end) counted in characters, and the message.
struct Utf8EncodeError {
  // The reason the encoder gives, the last part of the message.
  static constexpr const char* kReason = "surrogates not allowed";
  std::size_t start = 0;
  std::size_t end = 0;
  std::string message;
};
std::optional<Utf8EncodeError> utf8_encode_error(std::string_view text);

// Whether `text` is well-formed UTF-8, as Python's strict decoder takes it.
bool is_valid_utf8(std::string_view text);

}  // namespace tolve
