// The lint steps against a stand-in environment whose python fakes the
// linters, and a stand-in `tolve` command on the search path.
#include "local/lint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "local/virtual_env.h"
#include "project/project_config.h"
#include "system/errors.h"
#include "system/scratch_dir.h"
#include "system/subprocess.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Prints its arguments and PYTHONPATH; a step named in LINT_TEST_FAIL fails
// with code 2 and output on both streams. With LINT_TEST_HANG set, every
// step notes its process id in that file and sleeps, deaf to SIGINT and
// SIGTERM; one that lives to wake up notes that in a second file.
constexpr const char* kStandIn = R"(#!/bin/sh
case "$1 $2" in "-um ensurepip"|"-um pip") exit 0;; esac
if [ -n "$LINT_TEST_HANG" ] && [ "${0##*/}" != pip ]; then
  echo $$ >> "$LINT_TEST_HANG"
  exec perl -e '$SIG{INT} = $SIG{TERM} = "IGNORE"; sleep 30; open(my $f, ">>", "$ARGV[0].woke")' "$LINT_TEST_HANG"
fi
echo "$* [${PYTHONPATH-unset}]"
case " $* " in *" $LINT_TEST_FAIL "*) echo "why" >&2; exit 2;; esac
)";

class LintTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"venv/bin/activate", "venv/bin/python", "venv/bin/pip", "bin/tolve"})
      write_executable(dir() / file, kStandIn);
    path_ = getenv("PATH");
    // No other `tolve` may be found.
    setenv("PATH", ((dir() / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    unsetenv("PYTHONPATH");
    unsetenv("LINT_TEST_FAIL");
    unsetenv("LINT_TEST_HANG");
    CaptureStdout();
    venv_.emplace((dir() / "venv").string());
    GetCapturedStdout();
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }
  const fs::path& dir() const { return scratch_.path(); }

  StepResult step(const std::string& tool, const std::vector<std::string>& args) {
    return run_lint_async(*venv_, tool, args, "/modules");
  }

  ScratchDir scratch_{"lint_test"};
  std::string path_;
  std::optional<VirtualEnvironment> venv_;
};

TEST_F(LintTest, ToolStepsRunAsModulesOfTheEnvironmentsPython) {
  setenv("PYTHONPATH", "/kept", 1);
  StepResult result = step("ruff", {"check", "--fix"});
  EXPECT_EQ(result.returncode, 0);
  EXPECT_EQ(result.stdout_text, "-um ruff check --fix [/kept]\n");
  EXPECT_EQ(result.stderr_text, "");
}

TEST_F(LintTest, ConfigCheckRunsTolveWithThePackageFirstOnTheModulePath) {
  struct Case {
    const char* previous;  // nullptr: unset
    const char* seen;
  };
  for (const auto& c : {Case{nullptr, "/modules:"}, Case{"", "/modules:"},
                        Case{"/a:/b", "/modules:/a:/b"}, Case{":x:", "/modules::x:"}}) {
    if (c.previous)
      setenv("PYTHONPATH", c.previous, 1);
    else
      unsetenv("PYTHONPATH");
    StepResult result = step("tolve", {"config-diff", "--colour"});
    EXPECT_EQ(result.stdout_text, std::string("config-diff --colour [") + c.seen + "]\n");
    EXPECT_EQ(getenv("PYTHONPATH") ? std::string(getenv("PYTHONPATH")) : "unset",
              c.previous ? c.previous : "unset");  // our own is left alone
  }
}

TEST_F(LintTest, FailedStepIsAResultNotAnError) {
  setenv("LINT_TEST_FAIL", "dodgy", 1);
  StepResult result = step("dodgy", {"--zero-exit"});
  EXPECT_EQ(result.returncode, 2);
  EXPECT_EQ(result.stderr_text, "why\n");
}

TEST_F(LintTest, MissingTolveIsAnError) {
  setenv("PATH", "/nonexistent", 1);
  EXPECT_THROW(step("tolve", {"config-diff"}), ProgramNotFound);
}

TEST_F(LintTest, ReportOffATerminal) {
  setenv("LINT_TEST_FAIL", "--zero-exit", 1);
  auto config = ProjectConfig::from_bytes("[project]\nname = 'x'\n");
  CaptureStdout();
  CaptureStderr();
  int failed = run_lint(*venv_, config, false, true, false, "/modules");
  std::string err = GetCapturedStderr();
  EXPECT_EQ(GetCapturedStdout(),
            "Installing lint tools...\nInstalling requirements...\nRunning linters...\n"
            "ruff: PASS\nbasedpyright: PASS\n"
            "dodgy: FAIL (2)\n-um dodgy --zero-exit [unset]\n\n"
            "pyroma: PASS\ntolve: PASS\n1 failed\n");
  EXPECT_EQ(err, "why\n\n");
  EXPECT_EQ(failed, 1);
}

TEST_F(LintTest, StepErrorEndsTheReportAtItsTurn) {
  fs::remove(dir() / "bin" / "tolve");
  setenv("LINT_TEST_FAIL", "--zero-exit", 1);
  auto config = ProjectConfig::from_bytes("");
  CaptureStdout();
  EXPECT_THROW(run_lint(*venv_, config, false, false, false, "/modules"), ProgramNotFound);
  std::string out = GetCapturedStdout();
  EXPECT_THAT(out, testing::EndsWith("pyroma: PASS\n"));
  EXPECT_THAT(out, testing::Not(testing::HasSubstr("failed")));
}

// The process ids of the steps started so far, from LINT_TEST_HANG's file.
std::vector<pid_t> hanging_steps() {
  std::vector<pid_t> pids;
  std::ifstream file(getenv("LINT_TEST_HANG"));
  for (pid_t pid; file >> pid;) pids.push_back(pid);
  return pids;
}

// Ctrl-C, as the host reports it on the main thread once every step runs.
struct Interrupted {};
std::thread::id main_thread;

void interrupt_once_all_steps_run() {
  if (std::this_thread::get_id() == main_thread && hanging_steps().size() == 5) throw Interrupted{};
}

TEST_F(LintTest, InterruptStopsTheStepsAndPrintsNoReport) {
  setenv("LINT_TEST_HANG", (dir() / "pids").c_str(), 1);
  main_thread = std::this_thread::get_id();
  process::set_interrupt_check(&interrupt_once_all_steps_run);
  auto config = ProjectConfig::from_bytes("");
  CaptureStdout();
  EXPECT_THROW(run_lint(*venv_, config, false, false, false, "/modules"), Interrupted);
  process::set_interrupt_check(nullptr);
  EXPECT_EQ(GetCapturedStdout(),
            "Installing lint tools...\nInstalling requirements...\nRunning linters...\n");
  for (pid_t pid : hanging_steps()) {
    EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << pid;  // stopped and reaped
  }
  EXPECT_FALSE(fs::exists(dir() / "pids.woke"));
}

}  // namespace
}  // namespace tolve
