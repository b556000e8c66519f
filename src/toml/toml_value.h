// The TOML document model: tables keep the keys in the order of the file.
#pragma once

#include <tsl/ordered_map.h>

#include <string>
#include <toml.hpp>

namespace tolve {

using TomlValue = toml::basic_value<toml::discard_comments, tsl::ordered_map, std::vector>;
using TomlTable = TomlValue::table_type;
using TomlArray = TomlValue::array_type;

// The value of `key` in the table `table`, or none when the key is absent.
inline const TomlValue* find_entry(const TomlValue& table, const std::string& key) {
  const TomlTable& entries = table.as_table();
  auto found = entries.find(key);
  return found == entries.end() ? nullptr : &found->second;
}

}  // namespace tolve
