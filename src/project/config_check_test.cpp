/*
 * Runs diff in a scratch directory that holds a package directory of templates and a project
 * directory used as the working directory. The tests check both the returned count and the exact
 * standard error text. The showing template echoes each rendered value into tool.ruff.exclude,
 * which no project sets, so one diff_list finding prints every value rendered, fallbacks included.
 */
#include "project/config_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

// A template that shows every value rendered into it in one message.
constexpr const char* kShowingTemplate = R"(
[build-system]
requires = ["setuptools>=61"]
build-backend = "setuptools.build_meta"

[tool.ruff]
exclude = ["{name}", "{description}", "{author_name}", "{author_email}", "{license_spdx}", "{python_version}"]
)";

// Matches the showing template's build system, so the backend and build-requirement checks stay
// silent in projects that append it.
constexpr const char* kBuildSystem = R"(
[build-system]
requires = ["setuptools>=61"]
build-backend = "setuptools.build_meta"
)";

class ConfigCheck : public ::testing::Test {
 protected:
  // Entering the project directory makes "pyproject.toml" and ".github/..." resolve there. The
  // workflow template substitutes the project name alone.
  void SetUp() override {
    fs::create_directories(root() / "package");
    fs::create_directories(root() / "project");
    scratch_.enter("project");
    write(root() / "package/build.yml.tpl", "name: {project_name}\n");
  }

  void write(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  void write_template(const std::string& text) {
    write(root() / "package/pyproject.toml.tpl", text);
  }
  void write_project(const std::string& text) { write("pyproject.toml", text); }

  Package package() const { return Package{root() / "package", "1.0"}; }

  // Captured standard error is no terminal, so output carries colour codes only when `colour` is
  // set.
  std::pair<int, std::string> check(bool workflow = false, bool colour = false) {
    testing::internal::CaptureStderr();
    int count = diff(package(), workflow, colour);
    return {count, testing::internal::GetCapturedStderr()};
  }

  const fs::path& root() const { return scratch_.path(); }

  ScratchDir scratch_{"config-check"};
};

struct RenderCase {
  const char* what;
  std::string project;
  std::string stderr_text;
  int count;
};

TEST_F(ConfigCheck, RendersTheProjectValuesOrTheirFallbacks) {
  // No project sets tool.ruff.exclude, so each exclude finding ends with the text of a missing
  // value.
  const std::string no_exclude = ", got None\n";
  // The second case counts five: four missing values plus the exclude finding. No test-extra
  // finding appears there or in the fourth case, because without requires-python the requirement
  // checks are skipped. In the third case, empty texts are present values, so none are reported
  // missing. The empty licence renders as '', and only the first author is used.
  const RenderCase cases[] = {
      {"every value given",
       R"([project]
name = "demo"
description = "A demo"
license = "MIT"
requires-python = ">=3.11"
authors = [{name = "Ada", email = "ada@example.org"}]
optional-dependencies = {test = ["pytest"]}
)" + std::string(kBuildSystem),
       "ERROR: tool.ruff.exclude expected ['demo', 'A demo', 'Ada', 'ada@example.org', 'MIT', "
       "'>=3.11']" +
           no_exclude,
       1},
      {"no [project] table", kBuildSystem,
       "ERROR: 'pyproject.toml' does not specify a 'name' value.\n"
       "ERROR: 'pyproject.toml' does not specify a 'license' value.\n"
       "ERROR: 'pyproject.toml' does not specify a 'requires_python' value.\n"
       "ERROR: 'pyproject.toml' does not specify a 'authors' value.\n"
       "ERROR: tool.ruff.exclude expected ['x', 'x', 'x', 'x', 'None', '3']" +
           no_exclude,
       5},
      {"empty texts, and an author with an address only",
       R"([project]
name = ""
description = ""
license = ""
requires-python = ""
authors = [{email = "ada@example.org"}, {name = "Bob"}]
optional-dependencies = {test = ["pytest"]}
)" + std::string(kBuildSystem),
       "ERROR: tool.ruff.exclude expected ['x', 'x', 'x', 'ada@example.org', '', '3']" + no_exclude,
       1},
      {"a licence table and a numeric name",
       R"([project]
name = 7
license = {text = "MIT"}
)" + std::string(kBuildSystem),
       "ERROR: 'pyproject.toml' does not specify a 'requires_python' value.\n"
       "ERROR: 'pyproject.toml' does not specify a 'authors' value.\n"
       "ERROR: tool.ruff.exclude expected ['7', 'x', 'x', 'x', \"{'text': 'MIT'}\", '3']" +
           no_exclude,
       3},
  };
  write_template(kShowingTemplate);
  for (const auto& c : cases) {
    write_project(c.project);
    auto [count, text] = check();
    EXPECT_EQ(text, c.stderr_text) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
}

// With only a name in the template, the expected configuration has no backend, build requirements
// or exclude lists. So the project's own build system and exclude lists raise nothing.
TEST_F(ConfigCheck, WhatTheTemplateLeavesOutIsNotChecked) {
  write_template("[project]\nname = \"{name}\"\n");
  write_project(R"([project]
name = "demo"
license = "MIT"
requires-python = ">=3.11"
authors = [{name = "Ada"}]
optional-dependencies = {test = ["pytest"]}
[build-system]
requires = ["hatchling"]
[tool.pyright]
exclude = ["build"]
[tool.ruff]
exclude = []
)");
  auto [count, text] = check();
  EXPECT_EQ(text, "");
  EXPECT_EQ(count, 0);
}

// An empty name and a project file with no [project] table both render the name as "x". No line
// mentioning "build.yml" means no diff headers were printed.
TEST_F(ConfigCheck, TheWorkflowTemplateGetsTheProjectName) {
  write_template("");
  const std::pair<std::string, std::string> cases[] = {
      {"[project]\nname = \"demo\"\n", "name: demo"},
      {"[project]\nname = \"\"\n", "name: x"},
      {"", "name: x"},
  };
  for (const auto& [project, workflow] : cases) {
    write_project(project);
    write(".github/workflows/build.yml", workflow + "\n");
    std::string text = check(true).second;
    EXPECT_EQ(text.find("build.yml"), std::string::npos) << text;
  }
}

// Colour is forced, so the line comes wrapped in colour codes even though standard error is
// captured. The workflow is never reached.
TEST_F(ConfigCheck, AProjectFileThatIsNoTomlEndsTheCheckAtOnce) {
  write_template(kShowingTemplate);
  write_project("[project\n");
  auto [count, text] = check(true, true);
  EXPECT_EQ(text, "\x1b[31mERROR: pyproject.toml is invalid\n\x1b[00m");
  EXPECT_EQ(count, 1);
}

// A directory at the workflow path exists but cannot be read as a file, and a file with an invalid
// byte fails to decode. Both escape diff as exceptions, not findings. Standard error is captured
// only to swallow the output.
TEST_F(ConfigCheck, UnreadableWorkflowFilesAreErrors) {
  write_template("");
  write_project("");
  fs::create_directories(".github/workflows/build.yml");
  testing::internal::CaptureStderr();
  EXPECT_THROW(diff(package(), true, false), OsError);
  fs::remove(".github/workflows/build.yml");
  write(".github/workflows/build.yml", "name: \xff\n");
  try {
    diff(package(), true, false);
    ADD_FAILURE() << "read";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(),
                 "'utf-8' codec can't decode byte 0xff in position 6: invalid start byte");
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tolve
