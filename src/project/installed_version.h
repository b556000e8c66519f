// The version of an installed distribution, found by the rules of Python's
// own metadata lookup (importlib.metadata.version), without its start-up cost.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolve {

struct InstalledVersion {
  enum class Outcome {
    kFound,
    kNotInstalled,
    // Something the scan cannot answer exactly (a zip archive on the path,
    // an unreadable metadata file): only importlib.metadata can.
    kUndecided,
  };
  Outcome outcome;
  // kFound: the first "Version" header of the distribution's metadata; no
  // value when the metadata has none.
  std::optional<std::string> version;
};

// Looks `name` up on the module search path `search_path`, in order (an
// empty entry is the working directory), as importlib's path-based finder
// does: in each directory a `*.dist-info` or `*.egg-info` entry whose name
// part normalises to `name` (then `EGG-INFO` in a `*.egg` directory); the
// first match wins. Each entry holds the bytes of a path, or no value for
// one that is not a text. `name` is a name in its normalised form: lower
// case, each run of "-", "_" and "." written "_".
InstalledVersion find_installed_version(const std::vector<std::optional<std::string>>& search_path,
                                        std::string_view name);

}  // namespace tolve
