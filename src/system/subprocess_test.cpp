/*
 * Tests run, Child and the interrupt and stop hooks by starting real shell children. They cover
 * captured output and return codes, the negated signal number, UTF-8 replacement, pipe draining,
 * environment and search-path lookup, refused NUL bytes, and the timeouts, interrupts and cleanup
 * of waits. Several tests have the child write its own pid to a scratch file. Once the handle or
 * run call is gone, process_is_gone checks that pid to confirm the child was stopped and reaped.
 * Tests that install a signal handler or interrupt check restore the previous one before they end.
 */
#include "system/subprocess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <thread>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve::process {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Capture is on by default here; passing {} turns it off, so both texts stay empty.
CompletedProcess sh(const std::string& script, RunOptions options = {.capture = true}) {
  return run({"sh", "-c", script}, options);
}

void write_script(const fs::path& file, const std::string& body) {
  // The shebang line lets the search-path lookup run the file directly as a shell script.
  write_executable(file, "#!/bin/sh\n" + body + "\n");
}

TEST(Run, CapturesBothStreamsAsText) {
  auto done = sh("printf out; printf err >&2; exit 3");
  EXPECT_EQ(done.args,
            (std::vector<std::string>{"sh", "-c", "printf out; printf err >&2; exit 3"}));
  EXPECT_EQ(done.returncode, 3);
  EXPECT_EQ(done.stdout_text, "out");
  EXPECT_EQ(done.stderr_text, "err");
}

TEST(Run, WithoutCaptureHasNoTexts) {
  auto done = sh("exit 0", {});
  EXPECT_EQ(done.returncode, 0);
  EXPECT_FALSE(done.stdout_text);
  EXPECT_FALSE(done.stderr_text);
}

TEST(Run, CheckThrowsWithTheRecord) {
  try {
    sh("echo partial; echo broken >&2; exit 4", {.check = true, .capture = true});
    FAIL() << "no error";
  } catch (const CalledProcessError& e) {
    EXPECT_EQ(e.returncode, 4);
    EXPECT_EQ(e.cmd[0], "sh");
    EXPECT_EQ(e.output, "partial\n");
    EXPECT_EQ(e.stderr_text, "broken\n");
  }
  EXPECT_NO_THROW(sh("exit 0", {.check = true}));
}

TEST(Run, SignalGivesNegatedNumber) {
  // "$$" is the shell itself, so the shell dies of its own signal rather than exiting with a code.
  EXPECT_EQ(sh("kill -TERM $$").returncode, -SIGTERM);
  EXPECT_EQ(sh("kill -KILL $$").returncode, -SIGKILL);
}

// A container step stopped by a signal has not succeeded.
TEST(Run, CheckCountsADeathBySignalAsAFailure) {
  try {
    sh("kill -TERM $$", {.check = true});
    FAIL() << "no error";
  } catch (const CalledProcessError& e) {
    EXPECT_EQ(e.returncode, -SIGTERM);
  }
}

TEST(Run, InvalidUtf8IsReplacedInTextModeOnly) {
  // The byte \377 (0xFF) is never valid UTF-8 and becomes one U+FFFD (EF BF BD); the stderr pair
  // is an unfinished multi-byte sequence and also yields a single replacement.
  auto text = sh("printf 'a\\377b'; printf '\\342\\202' >&2");
  EXPECT_EQ(text.stdout_text,
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(text.stderr_text, "\xEF\xBF\xBD");
  // With text off, the same invalid byte reaches the caller unchanged.
  auto bytes = sh("printf 'a\\377b'", {.capture = true, .text = false});
  EXPECT_EQ(bytes.stdout_text,
            "a\xFF"
            "b");
}

// Both streams well past what a pipe holds, written in turns: a runner that
// read one pipe to its end first would never see the other drained.
TEST(Run, DrainsBothPipesWhileTheChildRuns) {
  auto done =
      sh("i=0; while [ $i -lt 64 ]; do head -c 262144 /dev/zero; "
         "head -c 262144 /dev/zero >&2; i=$((i+1)); done");
  EXPECT_EQ(done.returncode, 0);
  // 64 rounds of 262144 bytes each: 64 << 18, 16 MiB on each stream.
  EXPECT_EQ(done.stdout_text->size(), 64u << 18);
  EXPECT_EQ(done.stderr_text->size(), 64u << 18);
}

TEST(Run, ExplicitEnvironmentIsTheWholeEnvironment) {
  // Only ONLY reaches the child, so env prints exactly one line.
  auto done = run({"/usr/bin/env"}, {.capture = true, .env = Environment{{"ONLY", "this"}}});
  EXPECT_EQ(done.stdout_text, "ONLY=this\n");
}

TEST(Run, CurrentEnvironmentIsACopy) {
  setenv("SUBPROCESS_TEST_VALUE", "a=b", 1);
  EXPECT_EQ(current_environment().at("SUBPROCESS_TEST_VALUE"), "a=b");
  unsetenv("SUBPROCESS_TEST_VALUE");
}

TEST(Run, LooksProgramsUpOnTheSearchPathOfTheChildEnvironment) {
  ScratchDir dir{"subprocess_test"};
  write_script(dir.path() / "greet", "echo hello");
  // The lookup uses the PATH given here, skips the missing /nowhere and finds the script in the
  // scratch directory; args keep the bare name.
  auto done = run({"greet"}, {.capture = true,
                              .env = Environment{{"PATH", "/nowhere:" + dir.path().string()}}});
  EXPECT_EQ(done.stdout_text, "hello\n");
  EXPECT_EQ(done.args, std::vector<std::string>{"greet"});
}

TEST(Run, SkipsFilesThatCannotRun) {
  ScratchDir first{"subprocess_test"}, second{"subprocess_test"};
  // The first directory's "tool" lacks execute permission, so the lookup must pass over it and run
  // the second directory's script.
  std::ofstream(first.path() / "tool") << "not executable";
  fs::create_directory(first.path() / "dir-tool");
  write_script(second.path() / "tool", "echo second");
  auto path = first.path().string() + ":" + second.path().string();
  EXPECT_EQ(run({"tool"}, {.capture = true, .env = Environment{{"PATH", path}}}).stdout_text,
            "second\n");
}

TEST(Run, MissingProgramIsNotFound) {
  // A bare name, an absolute path and the empty name all give ENOENT, reported with the program
  // exactly as given.
  for (std::string program : {"no-such-program-anywhere", "/no/such/program", ""}) {
    try {
      run({program});
      FAIL() << program;
    } catch (const ProgramNotFound& e) {
      EXPECT_EQ(e.code, ENOENT);
      EXPECT_EQ(e.program, program);
      EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
    }
  }
  EXPECT_THROW(Child::start({"no-such-program-anywhere"}), ProgramNotFound);
}

TEST(Run, RefusesNulBytes) {
  // A NUL byte in an argument, in the program name or in an environment value is refused before
  // anything starts.
  EXPECT_THROW(run({"echo", std::string("a\0b", 3)}), ValueError);
  EXPECT_THROW(run({std::string("ec\0ho", 5)}), ValueError);
  EXPECT_THROW(run({"true"}, {.env = Environment{{"A", std::string("x\0y", 3)}}}), ValueError);
}

// An interpreter ignores SIGPIPE for itself; its children must not inherit that.
TEST(Run, ChildGetsDefaultSigpipe) {
  // If the child inherited SIG_IGN, yes would get a write error once head exits instead of being
  // ended by the signal, and would leave error text on stderr.
  auto previous = signal(SIGPIPE, SIG_IGN);
  auto done = sh("yes | head -n 1");
  // Restored before the checks, so a failing expectation cannot leave SIGPIPE ignored for later
  // tests.
  signal(SIGPIPE, previous);
  EXPECT_EQ(done.stdout_text, "y\n");
  EXPECT_EQ(done.stderr_text, "");
}

TEST(Child, WaitTimesOutAndCanBeCalledAgain) {
  auto child = Child::start({"sh", "-c", "echo begun; sleep 0.3; echo done >&2; exit 2"});
  auto before = std::chrono::steady_clock::now();
  // The child sleeps 0.3 s, so a 50 ms wait must run out, and it must take its whole timeout.
  EXPECT_FALSE(child.wait(std::chrono::milliseconds(50)));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  while (!child.wait(std::chrono::milliseconds(50))) {
  }
  EXPECT_EQ(child.returncode(), 2);
  EXPECT_EQ(child.stdout_text(), "begun\n");
  EXPECT_EQ(child.stderr_text(), "done\n");
  // Once a wait has succeeded, even a zero timeout keeps returning true.
  EXPECT_TRUE(child.wait(std::chrono::milliseconds(0)));
}

// A child that writes without pause, or not at all, still lets each wait
// return in time: the spinner is drawn between waits.
TEST(Child, WaitReturnsOnTime) {
  // "exec yes" keeps the pipes full, while "exec sleep 1" writes nothing; either way a wait must
  // give up near its 50 ms timeout.
  for (const char* script : {"exec yes", "exec sleep 1"}) {
    auto child = Child::start({"sh", "-c", script});
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(child.wait(std::chrono::milliseconds(50))) << script;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500)) << script;
  }
}

// A child that closes its streams but keeps running has not exited.
TEST(Child, ClosedStreamsAreNotAnExit) {
  // Closing both streams gives end of file on both pipes while the shell still sleeps, so only the
  // later exit with code 5 may end the wait.
  auto child = Child::start({"sh", "-c", "exec >&- 2>&-; sleep 0.3; exit 5"});
  EXPECT_FALSE(child.wait(std::chrono::milliseconds(100)));
  child.wait();
  EXPECT_EQ(child.returncode(), 5);
}

// Signal 0 checks the pid without sending anything; a zombie still answers, so ESRCH means the
// child was reaped.
bool process_is_gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

TEST(Child, DroppedWhileRunningIsStoppedAndReaped) {
  ScratchDir dir{"subprocess_test"};
  auto pid_file = dir.path() / "pid";
  {
    // exec keeps the same pid, so the pid written is that of the sleep that must be stopped.
    auto child = Child::start({"sh", "-c", "echo $$ > " + pid_file.string() + "; exec sleep 30"});
    // The child is still running when the scope closes and the handle is dropped.
    while (!fs::exists(pid_file) || fs::file_size(pid_file) == 0) {
      EXPECT_FALSE(child.wait(std::chrono::milliseconds(10)));
    }
  }
  pid_t pid;
  std::ifstream(pid_file) >> pid;
  EXPECT_TRUE(process_is_gone(pid));  // reaped, not a zombie
}

// A signal flagged by its handler, as an interpreter's handler does.
volatile sig_atomic_t alarm_flagged = 0;

// An interruption that throws abandons the wait; the child does not outlive it.
TEST(Child, InterruptCheckCanAbandonAWait) {
  struct Interrupted {};
  // The check throws only after the handler has flagged the signal.
  set_interrupt_check([] {
    if (alarm_flagged) throw Interrupted{};
  });
  struct sigaction action = {}, previous;
  // sa_flags stays zero, so SA_RESTART is not set and the signal breaks into the blocked wait
  // instead of letting it resume.
  action.sa_handler = [](int) { alarm_flagged = 1; };
  sigaction(SIGALRM, &action, &previous);
  ScratchDir dir{"subprocess_test"};
  auto pid_file = dir.path() / "pid";
  // The child signals this process and then sleeps 30 s, so ending within five seconds shows the
  // wait was abandoned.
  auto script = "echo $$ > " + pid_file.string() + "; kill -ALRM $PPID; exec sleep 30";
  auto before = std::chrono::steady_clock::now();
  EXPECT_THROW(run({"sh", "-c", script}), Interrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  sigaction(SIGALRM, &previous, nullptr);
  set_interrupt_check(nullptr);
  pid_t pid;
  std::ifstream(pid_file) >> pid;
  EXPECT_TRUE(process_is_gone(pid));
}

// The wait of a thread whose stop is requested from another thread ends,
// and its child, which ignores the polite signals, is stopped and reaped.
TEST(Child, StopFromAnotherThreadEndsAWait) {
  ScratchDir dir{"subprocess_test"};
  auto pid_file = dir.path() / "pid";
  std::stop_source stop;
  // Written by the worker and read after join, which orders the two accesses.
  bool stopped = false;
  std::thread worker([&] {
    StopScope scope(stop.get_token());
    try {
      // Ignored signal dispositions survive exec, so the sleep also ignores INT and TERM.
      run({"sh", "-c", "trap '' INT TERM; echo $$ > " + pid_file.string() + "; exec sleep 30"});
    } catch (const Stopped&) {
      stopped = true;
    }
  });
  // Polling for the pid makes the stop come only once the child is running.
  while (!fs::exists(pid_file) || fs::file_size(pid_file) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop.request_stop();
  worker.join();
  EXPECT_TRUE(stopped);
  pid_t pid;
  std::ifstream(pid_file) >> pid;
  EXPECT_TRUE(process_is_gone(pid));
}

}  // namespace
}  // namespace tolve::process
