#include "system/real_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "system/errors.h"

namespace tolve {
namespace {

// As many links as Linux follows in one lookup before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// Pushes the "/"-separated names of `path` so that the first comes off the
// back first; empty names and "." are left out.
void push_names(std::string_view path, std::vector<std::string>& pending) {
  size_t end = path.size();
  while (end > 0) {
    size_t slash = path.rfind('/', end - 1);
    size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") pending.emplace_back(name);
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

// The target of the symbolic link at `path`, or none when it is not one.
std::optional<std::string> link_target(const std::string& path) {
  struct stat info;
  if (path.size() >= PATH_MAX || lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return std::nullopt;
  }
  char buffer[PATH_MAX];
  ssize_t size = readlink(path.c_str(), buffer, sizeof buffer);
  if (size < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(size));
}

std::string working_directory() {
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  if (error) throw OsError(error.value(), ".");
  return cwd.string();
}

}  // namespace

std::string real_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw ValueError("embedded null byte");
  std::vector<std::string> pending;
  push_names(path, pending);
  if (!path.starts_with('/')) push_names(working_directory(), pending);

  std::string resolved;  // "" is the root; each name is added as "/" and the name
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == "..") {
      resolved.erase(std::min(resolved.rfind('/'), resolved.size()));
      continue;
    }
    const size_t before = resolved.size();
    resolved += '/';
    resolved += name;
    if (links == kMaxLinks) continue;
    auto target = link_target(resolved);
    if (!target) continue;
    ++links;
    resolved.resize(target->starts_with('/') ? 0 : before);
    push_names(*target, pending);
  }
  return resolved.empty() ? "/" : resolved;
}

}  // namespace tolve
