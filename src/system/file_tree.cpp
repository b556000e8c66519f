#include "system/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "system/errors.h"

namespace tolve::files {
namespace {

namespace fs = std::filesystem;

// The refusal Python's shutil.rmtree gives, which users of the tool know.
constexpr const char* kLinkRefused = "Cannot call rmtree on a symbolic link";

// Owns an open directory stream (and with it the descriptor it was made from).
class Directory {
 public:
  // Takes `fd`, closing it when the stream cannot be made.
  Directory(int fd, const fs::path& path) : stream_(::fdopendir(fd)) {
    if (!stream_) {
      int code = errno;
      ::close(fd);
      throw OsError(code, path.string());
    }
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory() { ::closedir(stream_); }

  int fd() const { return ::dirfd(stream_); }

  // Every name but "." and "..", read whole before any is acted on, so that
  // removing entries cannot disturb the listing.
  std::vector<std::string> names(const fs::path& path) {
    std::vector<std::string> result;
    errno = 0;
    while (const dirent* entry = ::readdir(stream_)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") result.emplace_back(name);
      errno = 0;
    }
    if (errno != 0) throw OsError(errno, path.string());
    return result;
  }

 private:
  DIR* stream_;
};

int open_directory_at(int at, const char* name) {
  return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int open_directory(int at, const fs::path& name, const fs::path& shown) {
  int fd = open_directory_at(at, name.c_str());
  if (fd < 0) throw OsError(errno, shown.string());
  return fd;
}

std::vector<std::string> names_in(const fs::path& dir) {
  Directory directory(open_directory(AT_FDCWD, dir, dir), dir);
  return directory.names(dir);
}

// A directory that a walk or a match passes over: one it may not read, and
// one gone since it was listed (another process removing it meanwhile).
bool passed_over(const OsError& error) {
  return error.code == EACCES || error.code == EPERM || error.code == ENOENT;
}

// Descriptors reach deeper than any path can name; so deep a tree is refused
// as a path to it would be, before the recursion and the open descriptors,
// one of each per level, run out.
constexpr int kMaxDepth = PATH_MAX / 2;

// Whether a call failed because its entry is gone since it was listed:
// another removal took it first, which is what this one wants too.
bool gone() { return errno == ENOENT; }

// Empties the directory open as `directory`, found at `path`, `depth` levels
// below the tree's root; works through descriptors so that no entry is
// reached through a link swapped in meanwhile. Entries that vanish on the way
// are passed over.
void remove_contents(Directory& directory, const fs::path& path, int depth = 0) {
  for (const std::string& name : directory.names(path)) {
    const fs::path entry = path / name;
    struct stat status;
    if (::fstatat(directory.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (gone()) continue;
      throw OsError(errno, entry.string());
    }
    int removed;
    if (S_ISDIR(status.st_mode)) {
      if (depth == kMaxDepth) throw OsError(ENAMETOOLONG, entry.string());
      const int fd = open_directory_at(directory.fd(), name.c_str());
      if (fd < 0) {
        if (gone()) continue;
        throw OsError(errno, entry.string());
      }
      Directory inner(fd, entry);
      remove_contents(inner, entry, depth + 1);
      removed = ::unlinkat(directory.fd(), name.c_str(), AT_REMOVEDIR);
    } else {
      removed = ::unlinkat(directory.fd(), name.c_str(), 0);
    }
    if (removed != 0 && !gone()) throw OsError(errno, entry.string());
  }
}

bool matches(std::string_view pattern, const std::string& name, int flags) {
  return ::fnmatch(std::string(pattern).c_str(), name.c_str(), flags) == 0;
}

}  // namespace

bool exists(const fs::path& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

void make_directory(const fs::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return;
  int code = errno;
  struct stat status;
  if (code == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
  throw OsError(code, path.string());
}

void remove_tree(const fs::path& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) throw OsError(errno, path.string());
  if (S_ISLNK(status.st_mode)) throw OsError(kLinkRefused);
  Directory directory(open_directory(AT_FDCWD, path, path), path);
  remove_contents(directory, path);
  if (::rmdir(path.c_str()) != 0) throw OsError(errno, path.string());
}

void remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) throw OsError(errno, path.string());
}

std::vector<std::string> glob(std::string_view pattern) {
  std::vector<std::string> names;
  try {
    names = names_in(".");
  } catch (const OsError&) {
    return {};
  }
  std::erase_if(names,
                [&](const std::string& name) { return !matches(pattern, name, FNM_PERIOD); });
  return names;
}

std::vector<std::string> matching_names(const fs::path& dir, std::string_view pattern) {
  std::vector<std::string> names;
  try {
    names = names_in(dir);
  } catch (const OsError& error) {
    if (passed_over(error)) return {};
    throw;
  }
  std::erase_if(names, [&](const std::string& name) { return !matches(pattern, name, 0); });
  return names;
}

void walk_directories(const fs::path& root, const std::function<void(const fs::path&)>& visit) {
  visit(root);
  std::vector<std::string> names;
  try {
    names = names_in(root);
  } catch (const OsError& error) {
    if (passed_over(error)) return;
    throw;
  }
  for (const std::string& name : names) {
    const fs::path entry = child(root, name);
    struct stat status;
    // An entry gone since the listing is no directory to enter.
    if (::lstat(entry.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      walk_directories(entry, visit);
    }
  }
}

fs::path child(const fs::path& dir, const std::string& name) {
  return dir == "." ? fs::path(name) : dir / name;
}

}  // namespace tolve::files
