// Headers of a distribution's metadata file (METADATA, PKG-INFO), read as
// Python's email parser reads them for importlib.metadata.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolve {

// The value of the first header called `name` (compared without regard to
// ASCII case) in `text`, whose lines end in "\n" alone; no value when the
// header block holds none. The value is what importlib.metadata hands out:
// continuation lines kept, their common indentation removed.
std::optional<std::string> metadata_header(std::string_view text, std::string_view name);

}  // namespace tolve
