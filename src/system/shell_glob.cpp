#include "system/shell_glob.h"

#include <dirent.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace tolve {
namespace {

bool has_wildcard(std::string_view component) {
  return component.find_first_of("*?[") != std::string_view::npos;
}

bool lexists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A "/"-separated part of a pattern, with the separators that stand before
// it, so that a match keeps the pattern's own text ("dist//a.whl").
struct Component {
  std::string separators;
  std::string text;
};

std::vector<Component> split(const std::string& pattern) {
  std::vector<Component> components;
  size_t start = 0;
  while (start < pattern.size()) {
    size_t text = pattern.find_first_not_of('/', start);
    if (text == std::string::npos) break;  // trailing separators
    size_t end = std::min(pattern.find('/', text), pattern.size());
    components.push_back({pattern.substr(start, text - start), pattern.substr(text, end - text)});
    start = end;
  }
  return components;
}

struct CloseDir {
  void operator()(DIR* listing) const { closedir(listing); }
};

using Components = std::vector<Component>::const_iterator;

std::optional<std::string> first_match(std::string prefix, Components next, Components end);

// Tries each listed name of the directory `prefix` + the component's
// separators that the component matches.
std::optional<std::string> first_listed(const std::string& prefix, const Component& component,
                                        Components next, Components end) {
  const std::string directory = prefix + component.separators;
  std::unique_ptr<DIR, CloseDir> listing(opendir(directory.empty() ? "." : directory.c_str()));
  if (!listing) return std::nullopt;
  while (const dirent* entry = readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (fnmatch(component.text.c_str(), entry->d_name, FNM_PERIOD | FNM_NOESCAPE) != 0) continue;
    if (auto match = first_match(directory + entry->d_name, next, end)) return match;
  }
  return std::nullopt;
}

// Literal components are taken in a loop, wildcard ones by descending into
// each listed name. A path longer than the system takes names no file,
// which also bounds the depth of the descent.
std::optional<std::string> first_match(std::string prefix, Components next, Components end) {
  for (; next != end && prefix.size() < PATH_MAX; ++next) {
    if (has_wildcard(next->text)) return first_listed(prefix, *next, next + 1, end);
    prefix += next->separators + next->text;
  }
  if (prefix.size() >= PATH_MAX) return std::nullopt;
  return lexists(prefix) ? std::optional(prefix) : std::nullopt;
}

}  // namespace

std::optional<std::string> first_glob_match(const std::string& pattern) {
  auto components = split(pattern);
  if (components.empty()) return std::nullopt;
  return first_match("", components.cbegin(), components.cend());
}

}  // namespace tolve
