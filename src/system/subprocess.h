// Child processes: started from an argument vector, never through a shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace tolve::process {

// A complete environment for a child: variable name to value.
using Environment = std::map<std::string, std::string>;

// A copy of this process's environment.
Environment current_environment();

// What a child did: its argument vector, its return code (the negated signal
// number when a signal ended it) and, when captured, its two output streams.
struct CompletedProcess {
  std::vector<std::string> args;
  int returncode = 0;
  std::optional<std::string> stdout_text;
  std::optional<std::string> stderr_text;
};

struct RunOptions {
  bool check = false;    // a non-zero return code throws CalledProcessError
  bool capture = false;  // both output streams, else the child writes to ours
  bool text = true;      // captured bytes decoded as UTF-8, invalid ones replaced
  std::optional<Environment> env = std::nullopt;  // none: this process's environment
};

// Runs `args` to its end. A first element without "/" is looked up on the
// search path (that of `env` when given). Standard input is always ours.
// Throws ProgramNotFound when the program cannot be found or started.
CompletedProcess run(std::vector<std::string> args, const RunOptions& options = {});

// A running child whose standard output and standard error are each on a
// pipe, read whole while it runs, so neither pipe can fill and block it.
// A child still running when its handle is dropped (an error unwinding
// past it) is stopped and reaped.
class Child {
 public:
  // Starts `args` with this process's environment and standard input.
  static Child start(std::vector<std::string> args);

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  ~Child();

  // Waits up to `timeout`; true once the child has exited and both pipes
  // are read to their end, false when the time ran out first. May be called
  // again after false.
  bool wait(std::chrono::duration<double> timeout);
  // Waits however long it takes.
  void wait();

  const std::vector<std::string>& args() const { return args_; }
  // Valid once a wait has returned true.
  int returncode() const { return returncode_; }
  // The whole text of each pipe; valid once a wait has returned true.
  std::string& stdout_text() { return output_[0]; }
  std::string& stderr_text() { return output_[1]; }

 private:
  struct Options {
    bool pipes = false;
    bool text = true;
    const Environment* env = nullptr;
  };
  Child(std::vector<std::string> args, const Options& options);
  friend CompletedProcess run(std::vector<std::string> args, const RunOptions& options);

  using Clock = std::chrono::steady_clock;
  bool wait_until(std::optional<Clock::time_point> deadline);
  bool read_pipes(std::optional<Clock::time_point> deadline);
  bool reap(std::optional<Clock::time_point> deadline);
  void stop();

  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the child has exited; -1 when unavailable
  int pipes_[2] = {-1, -1};
  std::string output_[2];
  bool text_ = true;
  bool exited_ = false;
  int returncode_ = 0;
};

// The host can interrupt a wait: when a signal breaks into one, `check` is
// called, and an error it throws abandons the wait (the child is then
// stopped and reaped as the error unwinds). Installed once, at start-up.
using InterruptCheck = void (*)();
void set_interrupt_check(InterruptCheck check);

// Lets the host act on a signal that came while the tool was blocked in
// something other than a wait (a read, a poll loop): throws what the host's
// check throws, or Stopped (see StopScope).
void check_interrupt();

// The waits of one thread can be called off from another: while a StopScope
// lives on a thread, a wait there throws Stopped soon after a stop of its
// token is requested, and the child is then stopped and reaped as the error
// unwinds. The host's check runs on the main thread alone, so this is how
// the work of other threads ends with it.
class StopScope {
 public:
  explicit StopScope(std::stop_token token);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  std::stop_token previous_;
};

struct Stopped : std::runtime_error {
  Stopped() : std::runtime_error("stopped") {}
};

}  // namespace tolve::process
