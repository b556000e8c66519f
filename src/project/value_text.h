// How messages write the values of a project file: the way Python's str()
// and repr() write the values Python's TOML reader gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toml/toml_value.h"

namespace tolve {

// Text unchanged, no value as "None", anything else as `value_repr` does.
std::string value_text(const std::optional<TomlValue>& value);

// Text quoted (see `quoted_text`), lists as "[a, b]", tables as "{'k': v}",
// booleans as "True" and "False", numbers as Python writes them.
std::string value_repr(const TomlValue& value);

// UTF-8 `text` between single quotes, or double quotes when it holds a single
// quote and no double quote; inside, a backslash and the quote are escaped,
// tab, line feed and carriage return written "\t", "\n", "\r", and every other
// character of the categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs but the space
// written as "\xhh", "\uhhhh" or "\Uhhhhhhhh".
std::string quoted_text(std::string_view text);

}  // namespace tolve
