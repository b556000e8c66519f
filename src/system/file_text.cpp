/*
 * Reads whole files through raw descriptors and creates files written whole, retrying calls
 * interrupted by signals. create_file records the new file's device and inode right after opening.
 * A failure while writing or closing then removes the file only if it is still the one made.
 */
#include "system/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "system/errors.h"
#include "text/utf8.h"

namespace tolve {
namespace {

// Closes a file descriptor on every way out of the scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

  // Closes now, for the caller to see whether the last writes failed.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

void write_all(int fd, std::string_view text, const std::filesystem::path& path) {
  while (!text.empty()) {
    const auto count = ::write(fd, text.data(), text.size());
    if (count < 0) {
      // A signal breaking into a blocked write retries it instead of failing the file.
      if (errno == EINTR) continue;
      throw OsError(errno, path.string());
    }
    // A short write leaves the rest for the next pass; a large text sent into a pipe may take many
    // passes.
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Removes the file created at `path`, through a link there at its target,
// as long as it is still the file `created` describes.
void remove_created(const std::filesystem::path& path, const struct stat& created) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                        &std::free);
  struct stat now;
  // The identity check spares a file that replaced the created one meanwhile; if realpath fails,
  // for instance because the entry is gone, nothing is removed.
  if (resolved && ::lstat(resolved.get(), &now) == 0 && now.st_dev == created.st_dev &&
      now.st_ino == created.st_ino) {
    ::unlink(resolved.get());
  }
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw OsError(errno, path.string());
  FileDescriptor file(fd);
  std::string content;
  char buffer[65536];
  for (;;) {
    auto count = ::read(file.get(), buffer, sizeof buffer);
    // A zero count marks the end of the file, so an empty file yields an empty string.
    if (count == 0) return content;
    if (count < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno, path.string());
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

std::string read_utf8_file(const std::filesystem::path& path) {
  std::string text = read_file(path);
  if (auto error = utf8_decode_error(text)) throw ValueError(*error);
  return text;
}

void check_utf8_encodable(const std::string& text) {
  if (auto error = utf8_encode_error(text))
    throw UnicodeEncodeError(error->message, text, error->start, error->end);
}

void create_file(const std::filesystem::path& path, const std::function<std::string()>& content) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) throw OsError(errno, path.string());
  struct stat created;
  // The identity is taken before content() runs, because the callback may itself replace the file.
  if (::fstat(file.get(), &created) != 0) throw OsError(errno, path.string());
  try {
    write_all(file.get(), content(), path);
    // An explicit close surfaces write errors reported only at close, and such a failure removes
    // the file as well.
    if (file.close() != 0) throw OsError(errno, path.string());
  } catch (...) {
    remove_created(path, created);
    throw;
  }
}

}  // namespace tolve
