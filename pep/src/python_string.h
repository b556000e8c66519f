// Marker values are written as Python string literals and mean what Python
// reads in them, escapes included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pep::detail {

// The value of a quoted literal ('...' or "...", quotes included), or no
// value when Python would reject it: a bare line break, a backslash before
// the closing quote, a malformed or unencodable escape, a lone surrogate (in
// the three bytes that Python's "surrogatepass" writes), a NUL character, or
// a named escape (\N{...}), which needs a character-name table this library
// does not carry.
std::optional<std::string> decode_python_string(std::string_view literal);

// A literal that decode_python_string reads back as `value`: in double
// quotes unless the value holds one, with escapes only where the value holds
// a backslash, a line break or a NUL.
std::string encode_python_string(std::string_view value);

}  // namespace pep::detail
