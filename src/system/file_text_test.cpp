#include "system/file_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

TEST(ReadFile, KeepsEveryByte) {
  ScratchDir scratch("file_text_test");
  const std::string bytes("a\r\nb\0c\xff", 7);
  std::ofstream(scratch.path() / "data", std::ios::binary) << bytes;
  EXPECT_EQ(read_file(scratch.path() / "data"), bytes);
}

TEST(ReadFile, FailureCarriesErrnoAndPath) {
  ScratchDir scratch("file_text_test");
  const std::pair<std::string, int> cases[] = {{"missing", ENOENT}, {"", EISDIR}};
  for (const auto& [name, code] : cases) {
    const auto path = scratch.path() / name;
    try {
      read_file(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const OsError& error) {
      EXPECT_EQ(error.code, code) << path;
      EXPECT_EQ(error.path, path.string());
    }
  }
}

TEST(ReadUtf8File, RefusesIllFormedTextWithPythonsMessage) {
  ScratchDir scratch("file_text_test");
  std::ofstream(scratch.path() / "good", std::ios::binary) << "caf\xC3\xA9\n";
  std::ofstream(scratch.path() / "bad", std::ios::binary) << "ok\n\xFF";
  EXPECT_EQ(read_utf8_file(scratch.path() / "good"), "caf\xC3\xA9\n");
  try {
    read_utf8_file(scratch.path() / "bad");
    ADD_FAILURE() << "no error for ill-formed text";
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(),
                 "'utf-8' codec can't decode byte 0xff in position 3: invalid start byte");
  }
  EXPECT_THROW(read_utf8_file(scratch.path() / "missing"), OsError);
}

// A failure after another file took the created one's place leaves that one
// alone: it is not the file this call made.
TEST(CreateFile, FailureKeepsAFileThatReplacedTheCreatedOne) {
  ScratchDir scratch("file_text_test");
  const auto path = scratch.path() / "made";
  EXPECT_THROW(create_file(path,
                           [&]() -> std::string {
                             fs::remove(path);
                             std::ofstream(path) << "theirs";
                             throw std::runtime_error("no content");
                           }),
               std::runtime_error);
  EXPECT_EQ(read_file(path), "theirs");
}

// Closes, behind its owner's back, every descriptor open on the file at
// `path`: the owner's own close then fails, as a close that reports a
// deferred write error does on a network file system.
void close_descriptors_of(const fs::path& path) {
  struct stat file;
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    struct stat open;
    if (::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
      ::close(fd);
    }
  }
}

// A close may be the first to report that the writes did not reach the disk:
// when it fails, so does the call, and the file goes.
TEST(CreateFile, FailingCloseFailsAndLeavesNoFile) {
  ScratchDir scratch("file_text_test");
  const auto path = scratch.path() / "made";
  try {
    create_file(path, [&] {
      close_descriptors_of(path);
      return std::string();
    });
    ADD_FAILURE() << "no error";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code, EBADF);
    EXPECT_EQ(error.path, path.string());
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

// SIGALRM every millisecond, while it lives, through a handler installed
// without SA_RESTART: a blocking call it breaks into fails with EINTR.
class SignalRain {
 public:
  SignalRain() {
    struct sigaction action {};
    action.sa_handler = [](int) { caught.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &previous_);
    const itimerval every_millisecond{{0, 1000}, {0, 1000}};
    ::setitimer(ITIMER_REAL, &every_millisecond, nullptr);
  }
  SignalRain(const SignalRain&) = delete;
  SignalRain& operator=(const SignalRain&) = delete;
  ~SignalRain() {
    const itimerval stopped{};
    ::setitimer(ITIMER_REAL, &stopped, nullptr);
    ::sigaction(SIGALRM, &previous_, nullptr);
  }

  static inline std::atomic<int> caught{0};

 private:
  struct sigaction previous_;
};

// Runs `work` on a thread that SIGALRM never interrupts.
std::thread thread_without_alarms(std::function<void()> work) {
  sigset_t alarm, previous;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::pthread_sigmask(SIG_BLOCK, &alarm, &previous);
  std::thread thread(std::move(work));
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

// Into a pipe read late, the writes block; the signals that break into them
// (a timer, a resize of the terminal) must not fail the file or cut it short.
TEST(CreateFile, WritesOnThroughSignalsThatInterruptThem) {
  ScratchDir scratch("file_text_test");
  const auto path = scratch.path() / "fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opened first, so that the writer's open does not wait for the reader.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETFL, 0);
  const std::string content(1 << 20, 'x');
  std::optional<SignalRain> rain;
  std::atomic<bool> writer_done = false;
  std::string received;
  SignalRain::caught = 0;
  // Reads only once several signals have hit the writer, which fills the
  // pipe and blocks long before.
  std::thread reading = thread_without_alarms([&] {
    while (SignalRain::caught.load() < 20 && !writer_done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    char buffer[65536];
    ssize_t count;
    while ((count = ::read(reader, buffer, sizeof buffer)) > 0) received.append(buffer, count);
  });
  EXPECT_NO_THROW(create_file(path, [&] {
    rain.emplace();
    return content;
  }));
  writer_done = true;
  reading.join();
  rain.reset();
  ::close(reader);
  // The signals came while the writer waited, not after it was done.
  EXPECT_GE(SignalRain::caught.load(), 20);
  EXPECT_EQ(received.size(), content.size());
}

}  // namespace
}  // namespace tolve
