// A path with its symbolic links resolved, whether or not it exists yet.
#pragma once

#include <string>

namespace tolve {

// `path` made absolute against the working directory, with "." and ".."
// taken away and every symbolic link in it replaced by its target, as far as
// the file system goes: a link whose target does not exist yet resolves to
// that target, ".." after a link leaves the link's target, and a tail that
// does not exist is kept as given. After as many links as the system follows
// in one lookup, further links are kept as they are (a loop ends there).
// Throws ValueError for a path holding a NUL byte, OsError when the working
// directory cannot be read.
std::string real_path(const std::string& path);

}  // namespace tolve
