// Mostly off a terminal; the spinner's terminal bytes are checked on a real
// pseudo-terminal by the Python suite. What an interruption leaves on the
// terminal is checked here, where the moment its error leaves the spinner,
// before any caller flushes, can be caught.
#include "local/quiet_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stop_token>

#include "system/errors.h"

namespace tolve {
namespace {

using process::CompletedProcess;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

struct Shown {
  std::string out;
  std::string err;
};

// Runs `work` and returns what it wrote to each stream.
template <typename Work>
Shown shown_by(Work work) {
  CaptureStdout();
  CaptureStderr();
  work();
  return {GetCapturedStdout(), GetCapturedStderr()};
}

std::vector<std::string> sh(const std::string& script) { return {"sh", "-c", script}; }

TEST(Chronic, SuccessShowsNothing) {
  CompletedProcess done;
  auto shown = shown_by([&] { done = chronic(sh("echo out; echo err >&2")); });
  EXPECT_EQ(shown.out, "");
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(done.returncode, 0);
  EXPECT_EQ(done.stdout_text, "out\n");
  EXPECT_EQ(done.stderr_text, "err\n");
}

// A failure shows each non-empty stream on its own, with one more line end.
TEST(Chronic, FailureShowsEachStreamThenThrows) {
  struct Case {
    std::string script;
    Shown expected;
  };
  const Case cases[] = {
      {"echo x; exit 1", {"x\n\n", ""}},
      {"echo oops >&2; exit 2", {"", "oops\n\n"}},
      {"printf out; printf err >&2; exit 3", {"out\n", "err\n"}},
      {"exit 4", {"", ""}},
  };
  for (const auto& [script, expected] : cases) {
    auto shown = shown_by([&] {
      try {
        chronic(sh(script));
        ADD_FAILURE() << "no error for " << script;
      } catch (const CalledProcessError& e) {
        EXPECT_EQ(e.cmd, sh(script));
        EXPECT_NE(e.returncode, 0);
      }
    });
    EXPECT_EQ(shown.out, expected.out) << script;
    EXPECT_EQ(shown.err, expected.err) << script;
  }
}

TEST(Chronic, ErrorCarriesTheCapturedTexts) {
  shown_by([] {
    try {
      chronic(sh("echo a; echo b >&2; exit 7"));
      ADD_FAILURE() << "no error";
    } catch (const CalledProcessError& e) {
      EXPECT_EQ(e.returncode, 7);
      EXPECT_EQ(e.output, "a\n");
      EXPECT_EQ(e.stderr_text, "b\n");
    }
  });
}

TEST(Chronic, WithoutCheckShowsAndReturns) {
  CompletedProcess done;
  auto shown = shown_by([&] { done = chronic(sh("echo x; exit 5"), std::nullopt, false); });
  EXPECT_EQ(shown.out, "x\n\n");
  EXPECT_EQ(done.returncode, 5);
}

TEST(Chronic, RunsInTheGivenEnvironment) {
  auto done = chronic({"/usr/bin/env"}, process::Environment{{"A", "1"}});
  EXPECT_EQ(done.stdout_text, "A=1\n");
}

TEST(Spinner, OffATerminalPrintsTheLabelOnce) {
  CompletedProcess done;
  auto shown = shown_by([&] { done = spinner("Doing things", sh("echo out; exit 0"), true); });
  EXPECT_EQ(shown.out, "Doing things...\n");
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(done.stdout_text, "out\n");
}

TEST(Spinner, QuietFailureShowsOutputWithoutSpinnerBytes) {
  auto shown = shown_by([&] {
    EXPECT_THROW(spinner("Step", sh("echo out; echo err >&2; exit 1"), true), CalledProcessError);
  });
  EXPECT_EQ(shown.out, "Step...\nout\n\n");
  EXPECT_EQ(shown.err, "err\n\n");
}

TEST(Spinner, WithoutQuietAFailureIsOnlyReturned) {
  CompletedProcess done;
  auto shown = shown_by([&] { done = spinner("Step", sh("echo out; echo err >&2; exit 6")); });
  EXPECT_EQ(shown.out, "Step...\n");
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(done.returncode, 6);
  EXPECT_EQ(done.stdout_text, "out\n");
  EXPECT_EQ(done.stderr_text, "err\n");
}

TEST(Spinner, MissingProgramPropagates) {
  shown_by(
      [] { EXPECT_THROW(spinner("Step", {"no-such-program-anywhere"}, true), ProgramNotFound); });
}

// A pseudo-terminal in place of standard output while the object lives.
class TerminalAsStdout {
 public:
  TerminalAsStdout() {
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0) {
      throw OsError(errno, "posix_openpt");
    }
    const int screen_side = ::open(::ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (screen_side < 0) throw OsError(errno, "ptsname");
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(screen_side, STDOUT_FILENO);
    ::close(screen_side);
  }
  TerminalAsStdout(const TerminalAsStdout&) = delete;
  TerminalAsStdout& operator=(const TerminalAsStdout&) = delete;
  ~TerminalAsStdout() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(terminal_);
  }

  // What the terminal received, read until it ends with `end`. The terminal
  // passes bytes on asynchronously, so this waits for them; bytes that stay
  // in this process's buffer never come, and the wait ends after a while.
  std::string received_through(std::string_view end) {
    std::string text;
    pollfd ready{.fd = terminal_, .events = POLLIN, .revents = 0};
    char buffer[4096];
    while (!text.ends_with(end) && ::poll(&ready, 1, 5000) > 0) {
      const auto count = ::read(terminal_, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }

 private:
  int terminal_;
  int saved_;
};

// Ctrl-C during the spin: the line is cleared on the terminal by the time
// the error leaves, while the child may still be within its grace (stopping
// it can take a while), not only when a caller next flushes.
TEST(Spinner, InterruptionLeavesTheLineClearedOnTheTerminal) {
  std::stop_source interrupt;
  interrupt.request_stop();
  process::StopScope scope(interrupt.get_token());
  TerminalAsStdout terminal;
  EXPECT_THROW(spinner("Step", sh("exec sleep 30")), process::Stopped);
  EXPECT_EQ(terminal.received_through("\x1b[2K"), "Step: [⠋]\r\x1b[2K");
}

}  // namespace
}  // namespace tolve
