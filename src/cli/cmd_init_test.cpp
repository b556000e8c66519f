#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

class FakeParser : public Parser {
 public:
  explicit FakeParser(Package package) : package_(std::move(package)) {}
  const Package& package() const override { return package_; }
  std::string usage() const override { return "usage: tolve\n"; }

 private:
  Package package_;
};

std::string read(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// One value of init's, and the message of the error it is to make.
struct ValueCase {
  std::optional<std::string> Args::*field = nullptr;
  std::string value;
  std::string message;
};

// Where the shipped template holds each value, with a CRLF line end and
// doubled braces that reading and rendering turn into plain text.
constexpr const char* kProjectTemplate =
    "[project]\r\n"
    "name = \"{name}\"\n"
    "description = \"{description}\"\n"
    "license = \"{license_spdx}\"\n"
    "authors = [{{ name = \"{author_name}\", email = \"{author_email}\" }}]\n"
    "requires-python = \"{python_version}\"\n";

constexpr const char* kProjectFile =
    "[project]\n"
    "name = \"demo\"\n"
    "description = \"A demo\"\n"
    "license = \"MIT\"\n"
    "authors = [{ name = \"Ann\", email = \"ann@example.org\" }]\n"
    "requires-python = \">=3.11\"\n";

// Each test works in a fresh project directory, with a package directory of
// small templates beside it.
class InitTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "package");
    fs::create_directories(root() / "project");
    write(root() / "package" / "pyproject.toml.tpl", kProjectTemplate);
    write(root() / "package" / "build.yml.tpl", "name: {project_name}\n");
    scratch_.enter("project");
    args_.name = "demo";
    args_.description = "A demo";
    args_.author_name = "Ann";
    args_.author_email = "ann@example.org";
    args_.license = "MIT";
  }
  const fs::path& root() const { return scratch_.path(); }
  int init() { return init_with({}); }
  // With one value changed, the others as set up.
  int init_with(const ValueCase& change) {
    Args args = args_;
    if (change.field) args.*change.field = change.value;
    return cmd_init(args, FakeParser({root() / "package", "0"}));
  }

  ScratchDir scratch_{"init_command_test"};
  Args args_;
};

TEST_F(InitTest, CreatesTheSkeleton) {
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read("pyproject.toml"), kProjectFile);
  EXPECT_EQ(read("demo/__init__.py"), "");
  EXPECT_EQ(read(".github/workflows/build.yml"), "name: demo\n");
}

TEST_F(InitTest, NeverReplacesWhatExists) {
  fs::create_directories("demo");
  fs::create_directories(".github/workflows");
  write("pyproject.toml", "mine");
  write("demo/__init__.py", "mine too");
  write(".github/workflows/build.yml", "and mine");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read("pyproject.toml"), "mine");
  EXPECT_EQ(read("demo/__init__.py"), "mine too");
  EXPECT_EQ(read(".github/workflows/build.yml"), "and mine");
}

TEST_F(InitTest, ExistingProjectFileIsKeptWhileTheRestIsMade) {
  write("pyproject.toml", "mine");
  // No template is read for a file that is not made.
  fs::remove(root() / "package" / "pyproject.toml.tpl");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read("pyproject.toml"), "mine");
  EXPECT_TRUE(fs::exists("demo/__init__.py"));
  EXPECT_TRUE(fs::exists(".github/workflows/build.yml"));
}

TEST_F(InitTest, DanglingLinkDoesNotCountAsExisting) {
  fs::create_symlink("target.toml", "pyproject.toml");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read("target.toml"), kProjectFile);
}

TEST_F(InitTest, NameIsUsedAsSpelled) {
  for (const char* name : {"my-demo", "A.b_c-1"}) {
    args_.name = name;
    EXPECT_EQ(init(), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::path(name) / "__init__.py")) << name;
    EXPECT_EQ(read(".github/workflows/build.yml"), "name: my-demo\n");
  }
}

// The name becomes a path: one that is no project name could write outside
// the project, so it is refused before anything is made.
TEST_F(InitTest, NameThatIsNoProjectNameIsRefusedBeforeAnythingIsMade) {
  const std::pair<const char*, const char*> cases[] = {
      {"../escaped", "'../escaped'"}, {"a/b", "'a/b'"},       {"bad name!", "'bad name!'"},
      {"-lead", "'-lead'"},           {"trail.", "'trail.'"}, {"two\nlines", "'two\\nlines'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
  };
  for (const auto& [name, quoted] : cases) {
    args_.name = name;
    try {
      init();
      ADD_FAILURE() << "no error for " << name;
    } catch (const ValueError& e) {
      EXPECT_EQ(e.what(), "Invalid project name " + std::string(quoted) +
                              ": use ASCII letters and digits, with '.', '_' and '-' only "
                              "between them");
    }
    EXPECT_TRUE(fs::is_empty(".")) << name;
    EXPECT_FALSE(fs::exists(root() / "escaped"));
  }
}

TEST_F(InitTest, EmptyOptionCountsAsMissingOffATerminal) {
  args_.name = "";
  // Standard input is not a terminal here.
  testing::internal::CaptureStdout();
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: tolve\n");
  EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(InitTest, MissingValuePrintsUsageAndCreatesNothing) {
  args_.license.reset();
  testing::internal::CaptureStdout();
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: tolve\n");
  EXPECT_TRUE(fs::is_empty("."));
}

// Every template is rendered before anything is made.
TEST_F(InitTest, FailingRenderMakesNothing) {
  write(root() / "package" / "build.yml.tpl", "name: {nope}\n");
  EXPECT_THROW(init(), MissingKey);
  EXPECT_TRUE(fs::is_empty("."));

  write(root() / "package" / "build.yml.tpl", "name: {project_name}\n");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read(".github/workflows/build.yml"), "name: demo\n");
}

// Values go into the project file as they are; one that changes the TOML
// would leave a project tolve cannot read, or one that reads otherwise.
TEST_F(InitTest, ValueThatDoesNotReadBackFromTheProjectFileIsRefused) {
  const ValueCase cases[] = {
      {&Args::description, "say \"hi\"",
       "Description 'say \"hi\"' makes pyproject.toml invalid TOML: "},
      {&Args::author_name, "a\nb", "Author name 'a\\nb' makes pyproject.toml invalid TOML: "},
      {&Args::license, "C:\\x", "License 'C:\\\\x' makes pyproject.toml invalid TOML: "},
      {&Args::author_email, "a\\tb",
       "Author email 'a\\\\tb' would read back from pyproject.toml as 'a\\tb'"},
      {&Args::description, "x\", license = \"y",
       "Description 'x\", license = \"y' makes pyproject.toml invalid TOML: "},
      {&Args::author_name, "x\", extra = \"y",
       "Author name 'x\", extra = \"y' would read back from pyproject.toml as 'x'"},
  };
  for (const auto& c : cases) {
    try {
      init_with(c);
      ADD_FAILURE() << "no error for " << c.value;
    } catch (const ValueError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(".")) << c.value;
  }
}

// Values that TOML holds as they are pass, quotes and braces included.
TEST_F(InitTest, ValueThatReadsBackIsWrittenAsGiven) {
  args_.description = "it's {caf\xc3\xa9}\tok";
  EXPECT_EQ(init(), 0);
  EXPECT_NE(read("pyproject.toml").find("description = \"it's {caf\xc3\xa9}\tok\"\n"),
            std::string::npos);
}

// Files may grow to a few bytes only, as on a disk that fills up: a write
// beyond fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_;
  void (*previous_handler_)(int);
};

TEST_F(InitTest, WriteFailingPartWayRemovesTheFileItCreated) {
  {
    FileSizeLimit limit(8);
    try {
      init();
      FAIL() << "no error";
    } catch (const OsError& e) {
      EXPECT_EQ(e.code, EFBIG);
      EXPECT_EQ(e.path, "pyproject.toml");
    }
  }
  EXPECT_TRUE(fs::is_empty("."));
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read("pyproject.toml"), kProjectFile);
}

// A write that fails after other entries were made takes away every one the
// run made, newest first, and nothing that was there before: not the link
// through which the project file was made, nor an existing .github.
TEST_F(InitTest, LaterFailureTakesAwayWhatTheRunMadeAndOnlyThat) {
  fs::create_symlink("target.toml", "pyproject.toml");
  fs::create_directory(".github");
  write(".github/mine", "kept");
  write(root() / "package" / "build.yml.tpl", "name: {project_name}\n" + std::string(300, '#'));
  {
    FileSizeLimit limit(200);
    try {
      init();
      FAIL() << "no error";
    } catch (const OsError& e) {
      EXPECT_EQ(e.code, EFBIG);
      EXPECT_EQ(e.path, ".github/workflows/build.yml");
    }
  }
  EXPECT_TRUE(fs::is_symlink("pyproject.toml"));
  EXPECT_FALSE(fs::exists("target.toml"));
  EXPECT_FALSE(fs::exists("demo"));
  EXPECT_FALSE(fs::exists(".github/workflows"));
  EXPECT_EQ(read(".github/mine"), "kept");
}

// A project named like the project file collides with it only once the
// file is made: that is taken away again.
TEST_F(InitTest, NameOfTheProjectFileFailsAndLeavesNothing) {
  args_.name = "pyproject.toml";
  try {
    init();
    FAIL() << "no error";
  } catch (const OsError& e) {
    EXPECT_EQ(e.code, EEXIST);
    EXPECT_EQ(e.path, "pyproject.toml");
  }
  EXPECT_TRUE(fs::is_empty("."));
}

// The files are UTF-8 text: a value with bytes that are no UTF-8 fails as
// Python's encoder fails on the surrogate escapes that stand for them, and
// before anything is made.
TEST_F(InitTest, ValueThatIsNoUtf8IsRefusedBeforeAnythingIsMade) {
  const ValueCase cases[] = {
      {&Args::name, "bad\xffname",
       "'utf-8' codec can't encode character '\\udcff' in position 3: surrogates not allowed"},
      {&Args::description, "d\xfe",
       "'utf-8' codec can't encode character '\\udcfe' in position 1: surrogates not allowed"},
      {&Args::author_name, "\xc3\xa9\xc3",
       "'utf-8' codec can't encode character '\\udcc3' in position 1: surrogates not allowed"},
      {&Args::author_email, "\xed\xa0\x80@x",
       "'utf-8' codec can't encode characters in position 0-2: surrogates not allowed"},
      {&Args::license, "MIT\x80",
       "'utf-8' codec can't encode character '\\udc80' in position 3: surrogates not allowed"},
  };
  for (const auto& c : cases) {
    try {
      init_with(c);
      ADD_FAILURE() << "no error for " << testing::PrintToString(c.value);
    } catch (const UnicodeEncodeError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.text, c.value);
    }
    EXPECT_TRUE(fs::is_empty("."));
  }
}

// Whatever stands where a directory is to be, a dangling link included, is
// found before anything is made, and stays as it was.
TEST_F(InitTest, EntryInTheWayOfADirectoryFailsBeforeAnythingIsMade) {
  const std::pair<const char*, const char*> cases[] = {
      {"demo", "demo"}, {".github", ".github"}, {".github/workflows", ".github/workflows"}};
  for (const auto& [blocker, reported] : cases) {
    for (const bool dangling : {false, true}) {
      fs::path parent = fs::path(blocker).parent_path();
      if (!parent.empty()) fs::create_directories(parent);
      if (dangling) {
        fs::create_symlink("nowhere", blocker);
      } else {
        write(blocker, "a file");
      }
      // A file made and taken away again would show in the time the
      // directory last changed.
      const auto long_ago = fs::last_write_time(".") - std::chrono::hours(24);
      fs::last_write_time(".", long_ago);
      try {
        init();
        ADD_FAILURE() << "no error for " << blocker;
      } catch (const OsError& e) {
        EXPECT_EQ(e.code, EEXIST);
        EXPECT_EQ(e.path, reported);
      }
      EXPECT_EQ(fs::last_write_time("."), long_ago) << blocker;
      EXPECT_FALSE(fs::exists("pyproject.toml")) << blocker;
      fs::remove_all(*fs::path(blocker).begin());
    }
  }
}

}  // namespace
}  // namespace tolve
