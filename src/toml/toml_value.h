// The TOML document model: tables keep the keys in the order of the file.
#pragma once

#include <tsl/ordered_map.h>

#include <toml.hpp>

namespace tolve {

using TomlValue = toml::basic_value<toml::discard_comments, tsl::ordered_map, std::vector>;
using TomlTable = TomlValue::table_type;
using TomlArray = TomlValue::array_type;

}  // namespace tolve
