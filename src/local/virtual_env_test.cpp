// The environment's steps, run against a stand-in for python and pip that
// logs each call and creates an environment when asked to.
#include "local/virtual_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Appends its own path and its arguments to the file named by VENV_TEST_LOG. When VENV_TEST_FAIL
// occurs within the arguments, it prints to both streams and exits 1. With -c it runs the rest of
// the arguments as a shell script. Asked for "-m venv --system-site-packages DIR", it makes
// DIR/bin and copies itself there as activate, python and pip, so later calls to the environment's
// files are logged too.
constexpr const char* kStandIn = R"(#!/bin/sh
echo "$0 $*" >> "$VENV_TEST_LOG"
if [ -n "$VENV_TEST_FAIL" ]; then
  case "$*" in *"$VENV_TEST_FAIL"*) echo "failing: $*"; echo "why" >&2; exit 1;; esac
fi
if [ "$1" = "-c" ]; then shift; exec sh -c "$@"; fi
if [ "$1 $2 $3" = "-m venv --system-site-packages" ]; then
  mkdir -p "$4/bin"
  for file in activate python pip; do cp "$0" "$4/bin/$file"; done
fi
)";

class VirtualEnvironmentTest : public testing::Test {
 protected:
  void SetUp() override {
    // Only python is written here; the environment's pip and activate are the copies made when the
    // environment is created.
    write_executable(dir() / "tools" / "python", kStandIn);
    path_ = getenv("PATH");
    // The tools directory comes first, so the constructor's bare "python" finds this script before
    // any system python.
    setenv("PATH", ((dir() / "tools").string() + ":" + path_).c_str(), 1);
    setenv("VENV_TEST_LOG", log_file().c_str(), 1);
    // Cleared so that a value left over in the environment cannot make steps fail.
    unsetenv("VENV_TEST_FAIL");
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }
  const fs::path& dir() const { return scratch_.path(); }

  std::string log_file() const { return (dir() / "log").string(); }
  std::string venv_dir() const { return (dir() / "venv").string(); }
  std::string tool(const std::string& name) const { return (dir() / "tools" / name).string(); }
  std::string venv_bin(const std::string& name) const { return venv_dir() + "/bin/" + name; }

  // The calls logged since the last look, and what went to standard output.
  std::vector<std::string> calls() {
    std::vector<std::string> lines;
    std::ifstream log(log_file());
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    fs::remove(log_file());
    return lines;
  }

  // Builds the environment with stdout captured and then empties the log, so the test sees only
  // its own calls; `shown` gets what the construction printed.
  VirtualEnvironment prepared(std::string* shown = nullptr) {
    CaptureStdout();
    VirtualEnvironment venv(venv_dir());
    std::string out = GetCapturedStdout();
    if (shown) *shown = out;
    calls();
    return venv;
  }

  ScratchDir scratch_{"virtual_env_test"};
  std::string path_;
};

TEST_F(VirtualEnvironmentTest, CreatesAMissingEnvironmentThenMakesSureOfPip) {
  CaptureStdout();
  VirtualEnvironment venv(venv_dir());
  EXPECT_EQ(GetCapturedStdout(),
            "Creating virtual environment...\nEnsuring pip is installed...\nUpgrading pip...\n");
  // The first call is the tools python, found through PATH; the pip steps run the environment's
  // python by its full path.
  EXPECT_THAT(calls(), ElementsAre(tool("python") + " -m venv --system-site-packages " + venv_dir(),
                                   venv_bin("python") + " -um ensurepip",
                                   venv_bin("python") + " -um pip install --upgrade pip"));
  EXPECT_EQ(venv.path(), venv_dir());
  EXPECT_EQ(venv.activate(), venv_bin("activate"));
  EXPECT_EQ(venv.python(), venv_bin("python"));
  EXPECT_EQ(venv.pip(), venv_bin("pip"));
  EXPECT_TRUE(venv.exists());
}

// The second construction finds all four files, so creation is skipped and only the two pip steps
// run.
TEST_F(VirtualEnvironmentTest, CompleteEnvironmentIsOnlyRefreshed) {
  prepared();
  std::string shown;
  prepared(&shown);
  EXPECT_EQ(shown, "Ensuring pip is installed...\nUpgrading pip...\n");
}

TEST_F(VirtualEnvironmentTest, IncompleteEnvironmentIsCreatedAgain) {
  // Each round starts with `prepared`, which leaves a complete environment before one file is
  // removed.
  for (const char* missing : {"activate", "python", "pip"}) {
    prepared();
    fs::remove(venv_bin(missing));
    std::string shown;
    CaptureStdout();
    VirtualEnvironment venv(venv_dir());
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Creating virtual environment...")) << missing;
    EXPECT_TRUE(venv.exists()) << missing;
    calls();
  }
}

TEST_F(VirtualEnvironmentTest, ExistsFollowsTheDisk) {
  auto venv = prepared();
  fs::remove_all(venv_dir());
  // `exists` reads the disk, so an object built earlier reports false once the directory is gone.
  EXPECT_FALSE(venv.exists());
}

TEST_F(VirtualEnvironmentTest, SymbolicLinkResolvesToItsTarget) {
  fs::create_directory(dir() / "target");
  fs::create_directory_symlink(dir() / "target", dir() / "venv");
  auto venv = prepared();
  // real_path resolves the link, so every derived path, and every file created, is under the
  // target.
  EXPECT_EQ(venv.path(), (dir() / "target").string());
  EXPECT_EQ(venv.python(), (dir() / "target" / "bin" / "python").string());
  EXPECT_TRUE(fs::exists(dir() / "target" / "bin" / "pip"));
}

TEST_F(VirtualEnvironmentTest, GetVenvUsesDotVenvInTheWorkingDirectory) {
  auto previous = fs::current_path();
  fs::current_path(dir());
  CaptureStdout();
  auto venv = get_venv();
  GetCapturedStdout();
  // The working directory is restored before the checks, so a failed expectation does not leave
  // the test elsewhere.
  fs::current_path(previous);
  EXPECT_EQ(venv.path(), (dir() / ".venv").string());
  EXPECT_TRUE(venv.exists());
}

TEST_F(VirtualEnvironmentTest, FailingStepShowsItsOutputAndStopsTheSteps) {
  setenv("VENV_TEST_FAIL", "ensurepip", 1);
  CaptureStdout();
  // The environment is missing, so creation runs first; ensurepip then fails, and the pip upgrade
  // never starts.
  EXPECT_THROW(VirtualEnvironment venv(venv_dir()), CalledProcessError);
  std::string shown = GetCapturedStdout();
  EXPECT_THAT(shown, HasSubstr("Ensuring pip is installed...\nfailing: -um ensurepip\n\n"));
  EXPECT_THAT(shown, Not(HasSubstr("Upgrading pip")));
  // Two calls were logged: the creation and the failing ensurepip.
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(VirtualEnvironmentTest, MissingPythonIsNotFound) {
  setenv("PATH", "/nowhere", 1);
  CaptureStdout();
  // With no python on PATH the creation step cannot start, which comes out as ProgramNotFound
  // rather than CalledProcessError.
  EXPECT_THROW(VirtualEnvironment venv(venv_dir()), ProgramNotFound);
  GetCapturedStdout();
}

TEST_F(VirtualEnvironmentTest, InstallStepsRunTheirArgumentVectors) {
  auto venv = prepared();
  using Step = std::function<void()>;
  const std::string pip = venv_bin("pip");
  const std::tuple<Step, std::string, std::string> cases[] = {
      {[&] { venv.install({}); }, "Installing requirements", pip + " install --quiet --editable ."},
      {[&] {
         // Repeats and order are kept in the selector as given.
         venv.install({"test", "dev", "test"});
       },
       "Installing requirements", pip + " install --quiet --editable .[test,dev,test]"},
      {[&] { venv.ensure_build_tools(); }, "Installing build tools", pip + " install build wheel"},
      {[&] { venv.ensure_test_tools(); }, "Installing test tools", pip + " install -e .[test]"},
      {[&] { venv.ensure_lint_tools({}); }, "Installing lint tools",
       pip + " install ruff vulture basedpyright dodgy pyroma"},
      {[&] { venv.ensure_lint_tools({"dev"}); }, "Installing lint tools",
       pip + " install ruff vulture basedpyright dodgy pyroma -e .[dev]"},
  };
  for (const auto& [step, label, call] : cases) {
    CaptureStdout();
    step();
    // Off a terminal, a step that succeeds prints only its label followed by "...".
    EXPECT_EQ(GetCapturedStdout(), label + "...\n");
    EXPECT_THAT(calls(), ElementsAre(call));
  }
}

TEST_F(VirtualEnvironmentTest, RunAddsToTheProcessEnvironment) {
  auto venv = prepared();
  setenv("VENV_TEST_KEPT", "kept", 1);
  setenv("PYTHONPATH", "old", 1);
  const std::vector<std::string> args = {"-c", "echo $VENV_TEST_KEPT $PYTHONPATH"};
  process::Environment env = {{"PYTHONPATH", "new"}};
  // PYTHONPATH from `options.env` replaces the inherited "old", while VENV_TEST_KEPT is still
  // inherited.
  auto captured = venv.run(args, {.env = env, .capture_output = true});
  EXPECT_EQ(captured.stdout_text, "kept new\n");
  EXPECT_EQ(captured.args[0], venv.python());
  auto quiet = venv.run(args, {.env = env, .chronic = true});
  EXPECT_EQ(quiet.stdout_text, "kept new\n");
  // Without `env`, the process's own PYTHONPATH reaches the child unchanged.
  EXPECT_EQ(venv.run(args, {.capture_output = true}).stdout_text, "kept old\n");
  unsetenv("VENV_TEST_KEPT");
  unsetenv("PYTHONPATH");
}

TEST_F(VirtualEnvironmentTest, RunRaisesOnlyWhenQuiet) {
  auto venv = prepared();
  const std::vector<std::string> fail = {"-c", "echo out; exit 3"};
  auto shown = venv.run(fail);
  EXPECT_EQ(shown.returncode, 3);
  // Without capture the output is not kept, so stdout_text holds no value.
  EXPECT_FALSE(shown.stdout_text);
  EXPECT_EQ(venv.run(fail, {.capture_output = true}).returncode, 3);
  CaptureStdout();
  // With both options set, `chronic` wins: the failure prints "out" and an extra line end, then
  // throws.
  EXPECT_THROW(venv.run(fail, {.chronic = true, .capture_output = true}), CalledProcessError);
  EXPECT_EQ(GetCapturedStdout(), "out\n\n");
}

}  // namespace
}  // namespace tolve
