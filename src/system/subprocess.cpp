#include "system/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <string_view>
#include <thread>
#include <utility>

#include "system/console.h"
#include "system/errors.h"
#include "text/utf8.h"

extern char** environ;

namespace tolve::process {
namespace {

std::atomic<InterruptCheck> interrupt_check{nullptr};
thread_local std::stop_token stop_token;

void throw_if_stopped() {
  if (stop_token.stop_requested()) throw Stopped();
}

// What a search-path lookup tries when PATH is not set.
constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

bool is_executable_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string_view search_path(const Environment* env) {
  if (env) {
    auto found = env->find("PATH");
    return found == env->end() ? kDefaultSearchPath : std::string_view(found->second);
  }
  const char* path = getenv("PATH");
  return path ? std::string_view(path) : kDefaultSearchPath;
}

// The file that runs `program`: a name with "/" is taken as it is, others
// are looked for in each directory of the search path (an empty entry is
// the working directory).
std::string find_program(const std::string& program, const Environment* env) {
  if (program.find('/') != std::string::npos) return program;
  std::string_view directories = search_path(env);
  while (true) {
    size_t colon = directories.find(':');
    std::string_view directory = directories.substr(0, colon);
    std::string candidate = directory.empty() ? program : std::string(directory) + "/" + program;
    if (!program.empty() && is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    directories.remove_prefix(colon + 1);
  }
  throw ProgramNotFound(ENOENT, program);
}

std::vector<std::string> environment_entries(const Environment& env) {
  std::vector<std::string> entries;
  entries.reserve(env.size());
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  return entries;
}

// A NUL byte would cut an argument or a variable short without a word.
void refuse_nul_bytes(const std::vector<std::string>& strings) {
  for (const auto& s : strings) {
    if (s.find('\0') != std::string::npos) throw ValueError("embedded null byte");
  }
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The spawn attributes: the child starts with no signal blocked and with
// SIGPIPE and SIGXFSZ at their defaults, whatever this process (an
// interpreter that ignores SIGPIPE, say) has set for itself.
struct SpawnAttributes {
  SpawnAttributes() {
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
  posix_spawnattr_t attr;
};

struct FileActions {
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  posix_spawn_file_actions_t actions;
};

// Both ends close on exec, so children started at the same time by other
// threads never hold them open.
struct Pipe {
  Pipe() {
    if (pipe2(fds, O_CLOEXEC) != 0) throw OsError(errno, "pipe");
  }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  int release_read_end() { return std::exchange(fds[0], -1); }
  int fds[2] = {-1, -1};
};

int decode_status(int status) {
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// A blocking wait wakes at least this often (in milliseconds), so that a
// signal that came just before it began is acted on.
constexpr int kSliceMs = 100;
// How often a child's exit is looked for when the kernel cannot signal it.
constexpr int kFallbackMs = 5;

// The time to block for: up to the deadline, and never longer than a slice.
int slice(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return kSliceMs;
  auto left = *deadline - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  double ms = std::ceil(std::chrono::duration<double, std::milli>(left).count());
  return ms < kSliceMs ? static_cast<int>(ms) : kSliceMs;
}

}  // namespace

void set_interrupt_check(InterruptCheck check) { interrupt_check.store(check); }

void check_interrupt() {
  throw_if_stopped();
  if (auto check = interrupt_check.load()) check();
}

StopScope::StopScope(std::stop_token token) : previous_(std::exchange(stop_token, token)) {}

StopScope::~StopScope() { stop_token = std::move(previous_); }

Environment current_environment() {
  Environment env;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    env.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return env;
}

Child::Child(std::vector<std::string> args, const Options& options)
    : args_(std::move(args)), text_(options.text) {
  if (args_.empty()) throw ValueError("an argument vector cannot be empty");
  refuse_nul_bytes(args_);
  std::string program = find_program(args_[0], options.env);
  std::vector<std::string> env_entries;
  if (options.env) env_entries = environment_entries(*options.env);
  refuse_nul_bytes(env_entries);
  std::vector<char*> argv = c_strings(args_);
  std::vector<char*> envp = c_strings(env_entries);

  FileActions files;
  Pipe out, err;
  if (options.pipes) {
    posix_spawn_file_actions_adddup2(&files.actions, out.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files.actions, err.fds[1], STDERR_FILENO);
  }
  SpawnAttributes attributes;
  console::flush();
  int error = posix_spawn(&pid_, program.c_str(), &files.actions, &attributes.attr, argv.data(),
                          options.env ? envp.data() : environ);
  if (error != 0) throw ProgramNotFound(error, args_[0]);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (options.pipes) {
    pipes_[0] = out.release_read_end();
    pipes_[1] = err.release_read_end();
  }
}

Child::Child(Child&& other) noexcept
    : args_(std::move(other.args_)),
      pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      output_{std::move(other.output_[0]), std::move(other.output_[1])},
      text_(other.text_),
      exited_(other.exited_),
      returncode_(other.returncode_) {
  for (int i : {0, 1}) pipes_[i] = std::exchange(other.pipes_[i], -1);
}

Child::~Child() {
  if (pid_ > 0 && !exited_) stop();
  for (int fd : {pipes_[0], pipes_[1], pidfd_})
    if (fd >= 0) close(fd);
}

Child Child::start(std::vector<std::string> args) {
  return Child(std::move(args), Options{.pipes = true, .text = true});
}

bool Child::wait(std::chrono::duration<double> timeout) {
  auto step = std::chrono::duration_cast<Clock::duration>(timeout);
  return wait_until(Clock::now() + step);
}

void Child::wait() { wait_until(std::nullopt); }

bool Child::wait_until(std::optional<Clock::time_point> deadline) {
  if (exited_) return true;
  check_interrupt();  // a signal that came before this wait began
  if (!read_pipes(deadline) || !reap(deadline)) return false;
  if (text_) {
    for (auto& text : output_) repair_utf8(text);
  }
  return true;
}

// Reads both pipes until each reaches its end; false when the deadline
// passes first.
bool Child::read_pipes(std::optional<Clock::time_point> deadline) {
  char buffer[64 * 1024];
  while (pipes_[0] >= 0 || pipes_[1] >= 0) {
    throw_if_stopped();  // also while a child writes without pause
    pollfd fds[2];
    int count = 0;
    for (int fd : pipes_)
      if (fd >= 0) fds[count++] = pollfd{.fd = fd, .events = POLLIN, .revents = 0};
    int ready = poll(fds, count, slice(deadline));
    if (ready < 0 && errno != EINTR) throw OsError(errno, "poll");
    if (ready <= 0) {
      if (deadline && Clock::now() >= *deadline) return false;
      check_interrupt();
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      int which = fds[i].fd == pipes_[0] ? 0 : 1;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        output_[which].append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(pipes_[which]);
        pipes_[which] = -1;
      }
    }
    // A child that writes without pause must not hold the caller past its time.
    if (deadline && Clock::now() >= *deadline && (pipes_[0] >= 0 || pipes_[1] >= 0)) return false;
  }
  return true;
}

// Collects the child's exit status; false when the deadline passes first.
bool Child::reap(std::optional<Clock::time_point> deadline) {
  while (true) {
    int status;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      returncode_ = decode_status(status);
      return true;
    }
    if (done < 0 && errno != EINTR) throw OsError(errno, "waitpid");
    if (deadline && Clock::now() >= *deadline) return false;
    // Still running (its pipes may be closed): sleep until it exits, or for
    // a slice when the kernel cannot tell us.
    pollfd exit{.fd = pidfd_, .events = POLLIN, .revents = 0};
    if (poll(&exit, pidfd_ >= 0 ? 1 : 0, pidfd_ >= 0 ? slice(deadline) : kFallbackMs) < 0 &&
        errno != EINTR) {
      throw OsError(errno, "poll");
    }
    check_interrupt();
  }
}

// Ends a child that an error left behind: a short grace for one that is
// already on its way out (a Ctrl-C reaches the child too), then SIGKILL.
void Child::stop() {
  constexpr auto kGrace = std::chrono::milliseconds(250);
  auto deadline = Clock::now() + kGrace;
  int status;
  while (Clock::now() < deadline) {
    if (waitpid(pid_, &status, WNOHANG) != 0) return;  // reaped, or not ours to reap
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid_, SIGKILL);
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

CompletedProcess run(std::vector<std::string> args, const RunOptions& options) {
  const Environment* env = options.env ? &*options.env : nullptr;
  Child child(std::move(args), {.pipes = options.capture, .text = options.text, .env = env});
  child.wait();
  CompletedProcess done{std::move(child.args_), child.returncode_, std::nullopt, std::nullopt};
  if (options.capture) {
    done.stdout_text = std::move(child.output_[0]);
    done.stderr_text = std::move(child.output_[1]);
  }
  if (options.check && done.returncode != 0) {
    throw CalledProcessError(done.returncode, std::move(done.args), std::move(done.stdout_text),
                             std::move(done.stderr_text));
  }
  return done;
}

}  // namespace tolve::process
