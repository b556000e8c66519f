/*
 * Makes directories and files while recording each one's resolved path, device and inode. The
 * destructor then removes what was recorded, newest first, skipping any entry whose identity has
 * since changed. check_directory_room walks a path's parts the same way make_directories does, but
 * makes nothing.
 */
#include "system/created_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "system/errors.h"
#include "system/file_text.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

// stat follows links, so a link to a directory passes here; a dangling link fails here, but
// is_entry's lstat still sees it.
bool leads_to_directory(const fs::path& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_entry(const fs::path& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

void check_directory_room(const fs::path& path) {
  fs::path part;
  for (const fs::path& name : path) {
    part /= name;
    if (leads_to_directory(part)) continue;
    if (is_entry(part)) throw OsError(EEXIST, part.string());
    // The first missing part ends the check, since nothing below it can exist yet.
    return;
  }
}

CreatedEntries::~CreatedEntries() {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    struct stat status;
    if (::lstat(entry->path.c_str(), &status) != 0 || status.st_dev != entry->device ||
        status.st_ino != entry->inode) {
      continue;
    }
    // rmdir fails on a directory that is not empty, so entries another process added keep it in
    // place; the result is not checked.
    if (S_ISDIR(status.st_mode)) {
      ::rmdir(entry->path.c_str());
    } else {
      ::unlink(entry->path.c_str());
    }
  }
}

void CreatedEntries::make_directories(const fs::path& path) {
  fs::path part;
  for (const fs::path& name : path) {
    part /= name;
    if (leads_to_directory(part)) continue;
    if (::mkdir(part.c_str(), 0777) != 0) throw OsError(errno, part.string());
    record(part);
  }
}

void CreatedEntries::create_file(const fs::path& path, const std::string& text) {
  tolve::create_file(path, [&text] { return text; });
  record(path);
}

void CreatedEntries::record(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                        &std::free);
  struct stat status;
  if (!resolved || ::lstat(resolved.get(), &status) != 0) throw OsError(errno, path.string());
  entries_.push_back({resolved.get(), status.st_dev, status.st_ino});
}

}  // namespace tolve
