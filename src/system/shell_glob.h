// Wildcard matching of paths by the shell's rules.
#pragma once

#include <optional>
#include <string>

namespace tolve {

// The first path that `pattern` matches. Each "/"-separated component may
// hold "*", "?" and bracket expressions; a wildcard never matches a leading
// "." and a backslash is an ordinary character. Names are tried in the
// order their directory lists them (unsorted), and a match is written as
// the pattern's own text with each wildcard component replaced by the name
// it matched. A directory that cannot be listed matches nothing.
std::optional<std::string> first_glob_match(const std::string& pattern);

}  // namespace tolve
