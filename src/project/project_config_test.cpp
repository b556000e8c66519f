/*
 * Tests ProjectConfig, its free helpers and find_pyproject. Most tests build a config from bytes
 * in memory and check fallbacks, values, error kinds and the value WrongValueType carries. The
 * FindPyproject fixture instead creates the scratch tree root/outer/inner, enters inner, and
 * writes pyproject.toml files at several levels to check the upward search, dangling links and
 * directories.
 */
#include "project/project_config.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

ProjectConfig config(std::string_view text) { return ProjectConfig::from_bytes(text); }

TEST(ProjectConfig, EmptyDocumentGivesTheFallbacks) {
  auto c = config("");
  EXPECT_FALSE(c.name());
  EXPECT_FALSE(c.authors());
  EXPECT_FALSE(c.version());
  EXPECT_FALSE(c.extras());
  EXPECT_FALSE(c.requires_python());
  EXPECT_FALSE(c.ruff_exclude());
  EXPECT_TRUE(c.tolve().as_table().empty());
  EXPECT_TRUE(c.build_system_requires().as_array().empty());
  EXPECT_EQ(c.minimum_python_version(), "3.11");
}

TEST(ProjectConfig, AnswersTheProjectValues) {
  auto c = config(
      "[project]\nname = \"demo\"\nversion = \"1.0\"\n"
      "authors = [{name = \"Ann\"}, {email = \"b@example.org\"}]\n"
      "[project.optional-dependencies]\ntest = [\"pytest\"]\ndev = []\n");
  EXPECT_EQ(c.name()->as_string().str, "demo");
  EXPECT_EQ(c.version(), "1.0");
  auto authors = c.authors().value();
  ASSERT_EQ(authors.size(), 2u);
  EXPECT_EQ(authors[0].name->as_string().str, "Ann");
  EXPECT_FALSE(authors[0].email);
  EXPECT_FALSE(authors[1].name);
  // The first key of the extras table is "test", the first one written.
  EXPECT_EQ(c.extras()->as_table().begin()->first, "test");
}

TEST(ProjectConfig, ExtraNamesKeepTheOrderOfTheFile) {
  EXPECT_EQ(extra_names(config("[project.optional-dependencies]\nzeta = []\nalpha = []\n")),
            (std::vector<std::string>{"zeta", "alpha"}));
  EXPECT_TRUE(extra_names(config("[project]\nname = \"x\"\n")).empty());
  EXPECT_THROW(extra_names(config("[project]\noptional-dependencies = 1\n")), NotATable);
}

TEST(ProjectConfig, ReportsEachErrorKind) {
  EXPECT_THROW(config("[project]\nname = \"x\"\n").version(), MissingKey);
  // A scalar `project` makes even name() fail, since the table is checked before the key.
  EXPECT_THROW(config("project = 1\n").name(), NotATable);
  EXPECT_THROW(config("[project]\nauthors = [\"Ann\"]\n").authors(), NotATable);
  // `tool` is no table, so NotATable comes before tolve is looked up.
  EXPECT_THROW(config("tool = 1\n").tolve(), NotATable);
  EXPECT_THROW(config("build-system = \"x\"\n").build_backend(), NotATable);
}

// The error carries the offending value itself; its text is the value's
// text form, as Python's str() writes it.
using Carried = std::pair<std::string, TomlValue>;

// Returns the message and carried value of a WrongValueType that the callable throws; if nothing
// is thrown, "no error" with a default TomlValue makes the comparison fail, and other exceptions
// escape and fail the test.
Carried carried(const std::function<void()>& property) {
  try {
    property();
  } catch (const WrongValueType& e) {
    return {e.what(), *e.value};
  }
  return {"no error", TomlValue()};
}

TEST(ProjectConfig, WrongTypeCarriesTheValue) {
  EXPECT_EQ(carried([] { config("[project]\nversion = 1\n").version(); }),
            Carried("1", TomlValue(1)));
  EXPECT_EQ(carried([] { config("[tool]\nruff = \"abc\"\n").ruff_exclude(); }),
            Carried("abc", TomlValue("abc")));
  EXPECT_EQ(carried([] { config("[tool]\ntolve = \"x\"\n").tolve(); }),
            Carried("x", TomlValue("x")));
  // Booleans in the carried value's text take Python's form, "[True]".
  EXPECT_EQ(carried([] { config("project = [true]\n").requires_python(); }).first, "[True]");
}

TEST(ProjectConfig, TextListTakesOnlyAnArrayOfTexts) {
  auto lists = config("a = [\"x\", \"y\"]\nb = []\nc = \"x\"\nd = [\"x\", 1]\n").data();
  EXPECT_EQ(text_list(toml::find(lists, "a")), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(text_list(toml::find(lists, "b")).empty());
  // The failure carries the offending value: the whole text "x" for c, the entry 1 for d.
  EXPECT_EQ(carried([&] { text_list(toml::find(lists, "c")); }), Carried("x", TomlValue("x")));
  EXPECT_EQ(carried([&] { text_list(toml::find(lists, "d")); }), Carried("1", TomlValue(1)));
}

TEST(ProjectConfig, MinimumPythonVersion) {
  auto minimum = [](std::string_view requires_python) {
    return config(fmt::format("[project]\nrequires-python = \"{}\"\n", requires_python))
        .minimum_python_version();
  };
  EXPECT_EQ(minimum(">=3.9"), "3.9");
  EXPECT_EQ(minimum(">=3.10,<4"), "3.10");
  // "<4" and "" have no lower bound and give the default; a bare "3.11" with no operator makes
  // parsing throw.
  EXPECT_EQ(minimum("<4"), "3.11");
  EXPECT_EQ(minimum(""), "3.11");
  EXPECT_THROW(minimum("3.11"), std::invalid_argument);
}

// Runs each test in a fresh temporary directory tree: root/outer/inner.
class FindPyproject : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests then run with outer/inner as the working directory, so find_pyproject starts its
    // search there.
    fs::create_directories(root() / "outer" / "inner");
    scratch_.enter("outer/inner");
  }
  const fs::path& root() const { return scratch_.path(); }
  void write(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }

  ScratchDir scratch_{"tolve"};
};

TEST_F(FindPyproject, FindsTheNearestFile) {
  write(root() / "outer" / "pyproject.toml", "[project]\nname = \"outer\"\n");
  // inner holds no file yet, so the search climbs one level to outer.
  EXPECT_EQ(find_pyproject(), root() / "outer" / "pyproject.toml");
  EXPECT_EQ(ProjectConfig().name()->as_string().str, "outer");
  write(root() / "outer" / "inner" / "pyproject.toml", "[project]\nname = \"inner\"\n");
  // A file in inner now wins over the one in outer.
  EXPECT_EQ(ProjectConfig().name()->as_string().str, "inner");
}

TEST_F(FindPyproject, SkipsDanglingLinksAndStopsAtDirectories) {
  write(root() / "pyproject.toml", "");
  fs::create_symlink(root() / "missing", root() / "outer" / "inner" / "pyproject.toml");
  // The dangling link in inner fails exists and outer has none, so the root's file is found.
  EXPECT_EQ(find_pyproject(), root() / "pyproject.toml");
  fs::create_directory(root() / "outer" / "pyproject.toml");
  // A directory named pyproject.toml exists and is returned; reading it then fails with an OsError
  // of EISDIR carrying the path.
  EXPECT_EQ(find_pyproject(), root() / "outer" / "pyproject.toml");
  try {
    ProjectConfig();
    FAIL();
  } catch (const OsError& e) {
    EXPECT_EQ(e.code, EISDIR);
    EXPECT_EQ(e.path, (root() / "outer" / "pyproject.toml").string());
  }
}

TEST_F(FindPyproject, ReportsAMissingFile) {
  bool ancestor_has_one = false;
  // The search reaches every ancestor of the scratch root, so a stray pyproject.toml above it
  // would be found and the test is skipped instead.
  for (auto dir = root(); dir.has_relative_path(); dir = dir.parent_path()) {
    ancestor_has_one |= fs::exists(dir.parent_path() / "pyproject.toml");
  }
  if (ancestor_has_one) GTEST_SKIP() << "an ancestor of the temporary directory has one";
  try {
    find_pyproject();
    FAIL();
  } catch (const FileNotFound& e) {
    EXPECT_STREQ(e.what(), "pyproject.toml not found");
  }
}

}  // namespace
}  // namespace tolve
