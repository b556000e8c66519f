// Test support: scratch directories and executable stand-in programs.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tolve {

// A fresh directory /tmp/<name>.XXXXXX, removed with everything in it when
// the object goes; the working directory it was entered from comes back first.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view name) {
    std::string pattern = "/tmp/" + std::string(name) + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                              std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (previous_) fs::current_path(*previous_, ignored);
    // A test may have taken away the owner's rights; removal needs them back.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // Makes `inside` (relative to the scratch directory) the working directory.
  void enter(const std::filesystem::path& inside = {}) {
    if (!previous_) previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_ / inside);
  }

 private:
  std::filesystem::path path_;
  std::optional<std::filesystem::path> previous_;
};

// Writes `text` to `file` (making its directories) as a program only the
// owner may run.
inline void write_executable(const std::filesystem::path& file, std::string_view text) {
  namespace fs = std::filesystem;
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms::owner_all);
}

}  // namespace tolve
