// Text read from a child, which may write any bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolve {

// Replaces each ill-formed UTF-8 sequence of `text` with U+FFFD, one for
// each maximal subpart (as Unicode recommends, and Python's "replace" does).
// Valid text is left as it is, without a copy.
void repair_utf8(std::string& text);

// What Python's UTF-8 decoder says of the first ill-formed sequence of
// `text`: the byte or bytes, their position and why; none for valid text.
std::optional<std::string> utf8_decode_error(std::string_view text);

// Whether `text` is well-formed UTF-8, as Python's strict decoder takes it.
bool is_valid_utf8(std::string_view text);

}  // namespace tolve
