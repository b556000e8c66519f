// File-system operations on whole trees and directory listings, with the
// rules the clean-up relies on: a tree removal refuses a symbolic link, a
// wildcard's "*" does not match a leading dot in a listing of the working
// directory, and the walk does not enter linked directories.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolve::files {

// Something exists at `path`; a symbolic link counts by what it points to, so
// a dangling one does not exist.
bool exists(const std::filesystem::path& path);

// Creates the directory unless a directory (or a link to one) is there.
// Throws OsError when something else is in the way.
void make_directory(const std::filesystem::path& path);

// Removes the directory `path` with everything inside it. Links inside are
// removed, never followed; an entry inside that vanishes meanwhile (another
// removal at work on the same tree) is passed over. Throws OsError: for a
// symbolic link at `path` (left in place, with its target), a `path` that is
// missing or no directory, and the first entry that cannot be removed.
void remove_tree(const std::filesystem::path& path);

// Deletes one file (or link). Throws OsError.
void remove_file(const std::filesystem::path& path);

// The names of the working directory's entries that match the shell-style
// `pattern`, in listing order; "*" does not match a leading ".". A directory
// that cannot be listed has no matches.
std::vector<std::string> glob(std::string_view pattern);

// Calls `visit` with `root` and then with every directory below it, hidden
// ones included, parents first. A directory's entries are listed only once
// `visit` has returned for it, so `visit` may remove what it holds. Symbolic
// links to directories are not entered; directories that cannot be read for
// want of permission, or that are gone by the time they are listed, are
// passed over.
void walk_directories(const std::filesystem::path& root,
                      const std::function<void(const std::filesystem::path&)>& visit);

// The names in directory `dir` that match `pattern` ("*" matches a leading
// dot here), in listing order; none when `dir` may not be read or is gone.
std::vector<std::string> matching_names(const std::filesystem::path& dir, std::string_view pattern);

// `dir` / `name`, where a `dir` of "." adds nothing.
std::filesystem::path child(const std::filesystem::path& dir, const std::string& name);

}  // namespace tolve::files
