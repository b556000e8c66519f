/*
 * Finds the first existing path that matches a shell-style pattern. The pattern is split on '/'
 * into non-empty components. `first_match` joins the plain components ahead of the first wildcard
 * one, and `first_listed` lists that directory and recurses from each name that matches, in
 * readdir order. The first full path that exists is returned. A leading '/' starts at the root;
 * otherwise the search starts at the current directory.
 */
#include "shell_glob.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace tolve {
namespace {

bool has_wildcard(std::string_view component) {
  // These are the characters that make fnmatch match more than the literal name; a component
  // without them is joined without listing.
  return component.find_first_of("*?[") != std::string_view::npos;
}

bool lexists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

std::string join(std::string directory, std::string_view name) {
  // The check keeps "/" from becoming "//", and an empty directory leaves a bare relative name.
  if (!directory.empty() && directory.back() != '/') directory += '/';
  directory += name;
  return directory;
}

std::vector<std::string> split(const std::string& pattern) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= pattern.size()) {
    size_t slash = pattern.find('/', start);
    if (slash == std::string::npos) slash = pattern.size();
    // Empty pieces from repeated or trailing slashes are dropped: "a//b/" gives {"a", "b"}.
    if (slash > start) components.push_back(pattern.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

struct CloseDir {
  void operator()(DIR* listing) const { closedir(listing); }
};

using Components = std::vector<std::string>::const_iterator;

std::optional<std::string> first_match(std::string prefix, Components next, Components end);

// Tries each listed name of `directory` that `component` matches.
std::optional<std::string> first_listed(const std::string& directory, const std::string& component,
                                        Components next, Components end) {
  // An empty prefix lists the current directory. The unique_ptr closes the listing on every
  // return, including an early return with a match.
  std::unique_ptr<DIR, CloseDir> listing(opendir(directory.empty() ? "." : directory.c_str()));
  // A directory that cannot be opened yields no match rather than an error.
  if (!listing) return std::nullopt;
  while (const dirent* entry = readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // FNM_PERIOD makes a leading dot match only a literal dot, so "*" skips hidden names;
    // FNM_NOESCAPE makes a backslash an ordinary character.
    if (fnmatch(component.c_str(), entry->d_name, FNM_PERIOD | FNM_NOESCAPE) != 0) continue;
    if (auto match = first_match(join(directory, name), next, end)) return match;
  }
  return std::nullopt;
}

// Plain components only lengthen the path; a wildcard one lists a directory
// and goes on from each match, so the recursion goes no deeper than a path
// that can still be listed (PATH_MAX) has components.
std::optional<std::string> first_match(std::string prefix, Components next, Components end) {
  for (; next != end && !has_wildcard(*next); ++next) prefix = join(std::move(prefix), *next);
  // Every component is used up, so only whether the joined path exists decides the result.
  if (next == end) return lexists(prefix) ? std::optional(prefix) : std::nullopt;
  return first_listed(prefix, *next, next + 1, end);
}

}  // namespace

std::optional<std::string> first_glob_match(const std::string& pattern) {
  auto components = split(pattern);
  if (components.empty()) return std::nullopt;
  // The root holds the leading slash that `split` drops.
  std::string root = pattern.front() == '/' ? "/" : "";
  return first_match(root, components.cbegin(), components.cend());
}

}  // namespace tolve
