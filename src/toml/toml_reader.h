// Reads TOML 1.0 documents into tables that keep the keys in file order.
#pragma once

#include <string_view>

#include "toml/toml_value.h"

namespace tolve {

// Parses UTF-8 TOML 1.0 text into its top-level table. Throws
// TomlDecodeError when the bytes are not a valid document.
TomlValue parse_toml(std::string_view bytes);

}  // namespace tolve
