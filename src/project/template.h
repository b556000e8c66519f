// The templates shipped in the package directory, and how they are rendered.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/package.h"

namespace tolve {

using TemplateValues = std::vector<std::pair<std::string, std::string>>;

// The whole text of a template file, line ends read as "\n". A file that
// is not UTF-8 is refused with ValueError, as Python's reader refuses it.
std::string read_template(const Package& package, std::string_view file_name);

// Replaces each "{name}" by its value and "{{", "}}" by single braces.
// An unknown name throws MissingKey; empty braces and a lone brace throw
// ValueError.
std::string render_template(std::string_view text, const TemplateValues& values);

}  // namespace tolve
