// The lint steps against a stand-in environment whose python fakes the
// linters, and a stand-in `tolve` command on the search path.
#include "lint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "errors.h"
#include "project_config.h"
#include "scratch_dir.h"
#include "virtual_env.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Prints its arguments and PYTHONPATH; a step named in LINT_TEST_FAIL fails
// with code 2 and output on both streams.
constexpr const char* kStandIn = R"(#!/bin/sh
case "$1 $2" in "-um ensurepip"|"-um pip") exit 0;; esac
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
    // Cleared so each test starts with PYTHONPATH unset and no failing step, unless the test sets
    // them.
    unsetenv("PYTHONPATH");
    unsetenv("LINT_TEST_FAIL");
    // Whatever building the environment prints is captured and dropped.
    CaptureStdout();
    venv_.emplace((dir() / "venv").string());
    GetCapturedStdout();
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }
  const fs::path& dir() const { return scratch_.path(); }

  // Runs one step as run_lint would, with /modules as the directory put in front of the
  // config-diff child's PYTHONPATH.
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
  // The caller's PYTHONPATH reaches a tool step unchanged.
  EXPECT_EQ(result.stdout_text, "-um ruff check --fix [/kept]\n");
  EXPECT_EQ(result.stderr_text, "");
}

TEST_F(LintTest, ConfigCheckRunsTolveWithThePackageFirstOnTheModulePath) {
  struct Case {
    const char* previous;  // nullptr: unset
    const char* seen;
  };
  // The child sees /modules, a colon, then the old value, even when the old value is unset or
  // empty. For example, ":x:" gives "/modules::x:".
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
  // Only the dodgy step is passed --zero-exit, so it alone fails. Its captured output and stderr
  // each follow with a blank line, and the summary counts one failure.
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
  // With no tolve on the path, the last step throws ProgramNotFound after the four earlier results
  // are printed, so no failure count appears.
  fs::remove(dir() / "bin" / "tolve");
  setenv("LINT_TEST_FAIL", "--zero-exit", 1);
  auto config = ProjectConfig::from_bytes("");
  CaptureStdout();
  EXPECT_THROW(run_lint(*venv_, config, false, false, false, "/modules"), ProgramNotFound);
  std::string out = GetCapturedStdout();
  EXPECT_THAT(out, testing::EndsWith("pyroma: PASS\n"));
  EXPECT_THAT(out, testing::Not(testing::HasSubstr("failed")));
}

}  // namespace
}  // namespace tolve
