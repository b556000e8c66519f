#include "system/file_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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
  ~FileDescriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw OsError(errno, path.string());
  FileDescriptor file(fd);
  std::string content;
  char buffer[65536];
  for (;;) {
    auto count = ::read(file.get(), buffer, sizeof buffer);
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

}  // namespace tolve
