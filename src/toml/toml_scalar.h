// Single TOML tokens: scalar values and the parts of keys. toml11 reads each
// one from a copy of just its own characters, since it scans the whole
// current line for every value it reads (for comments and messages), which
// makes long lines take quadratic time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "toml/toml_value.h"

namespace tolve::toml_scalar {

// Why a token is not valid, and where in the text given it goes wrong.
struct Invalid {
  std::size_t offset;
  std::string reason;
};

// The string, number, boolean, date or time at the start of `text`, and the
// number of characters it takes. Throws Invalid.
std::pair<TomlValue, std::size_t> read_value(std::string_view text);

// Whether a key part can begin with the character.
bool is_key_start(char c);

// The bare or quoted key part at the start of `text`, and the number of
// characters it takes. Throws Invalid.
std::pair<std::string, std::size_t> read_key(std::string_view text);

}  // namespace tolve::toml_scalar
