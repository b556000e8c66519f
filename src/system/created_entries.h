// The files and directories one run creates, taken away again when the run
// does not complete, so that a failed run leaves nothing of its own behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tolve {

// Throws OsError (EEXIST, naming that path) when something other than a
// directory, a dangling link included, stands where `path` or one of its
// parents is to be a directory. Missing parts are no fault: they are to be made.
void check_directory_room(const std::filesystem::path& path);

// Everything made through it is removed again, newest first, when it goes
// without `keep()`: a run that throws half way leaves nothing it made. An
// entry is removed only while it is still the one made, as far as device and
// inode tell, and a directory only when empty, so what was there before, and
// what another process put into a directory made, stays.
class CreatedEntries {
 public:
  CreatedEntries() = default;
  CreatedEntries(const CreatedEntries&) = delete;
  CreatedEntries& operator=(const CreatedEntries&) = delete;
  ~CreatedEntries();

  // Makes each missing directory of `path`, parents first, with the
  // process's default permissions. Throws OsError naming the part that
  // could not be made.
  void make_directories(const std::filesystem::path& path);

  // Creates the file `path` holding `text` (see create_file; through a
  // dangling link, the link's target is what is made).
  void create_file(const std::filesystem::path& path, const std::string& text);

  // The run completed: what it made stays.
  void keep() { entries_.clear(); }

 private:
  struct Entry {
    std::string path;  // resolved, so a link made or changed later does not mislead
    dev_t device;
    ino_t inode;
  };
  void record(const std::filesystem::path& path);

  std::vector<Entry> entries_;
};

}  // namespace tolve
