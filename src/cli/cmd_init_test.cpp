#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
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

// Each test works in a fresh project directory, with a package directory of
// small templates beside it.
class InitTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "package");
    fs::create_directories(root() / "project");
    write(root() / "package" / "pyproject.toml.tpl",
          "{name}|{description}|{author_name}|{author_email}|{license_spdx}|{python_version}"
          "|{{}}\r\n");
    write(root() / "package" / "build.yml.tpl", "name: {project_name}\n");
    scratch_.enter("project");
    args_.name = "demo";
    args_.description = "A \"demo\"";
    args_.author_name = "Ann";
    args_.author_email = "ann@example.org";
    args_.license = "MIT";
  }
  const fs::path& root() const { return scratch_.path(); }
  int init() { return cmd_init(args_, FakeParser({root() / "package", "0"})); }

  ScratchDir scratch_{"init_command_test"};
  Args args_;
};

TEST_F(InitTest, CreatesTheSkeleton) {
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read("pyproject.toml"), "demo|A \"demo\"|Ann|ann@example.org|MIT|>=3.11|{}\n");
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
  EXPECT_EQ(read("target.toml").substr(0, 5), "demo|");
}

TEST_F(InitTest, NameWithSlashGivesNestedDirectories) {
  args_.name = "a/b-c";
  EXPECT_EQ(init(), 0);
  EXPECT_TRUE(fs::is_regular_file("a/b-c/__init__.py"));
  EXPECT_FALSE(fs::exists("a/__init__.py"));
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

// A file that init created and could not finish is removed, so the next
// run makes it whole instead of keeping a partial one as existing.
TEST_F(InitTest, FailingRenderRemovesTheFileItCreated) {
  write(root() / "package" / "build.yml.tpl", "name: {nope}\n");
  EXPECT_THROW(init(), MissingKey);
  EXPECT_FALSE(fs::exists(".github/workflows/build.yml"));
  EXPECT_TRUE(fs::exists("demo/__init__.py"));
  EXPECT_TRUE(fs::is_directory(".github/workflows"));

  write(root() / "package" / "build.yml.tpl", "name: {project_name}\n");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(read(".github/workflows/build.yml"), "name: demo\n");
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
  EXPECT_EQ(read("pyproject.toml"), "demo|A \"demo\"|Ann|ann@example.org|MIT|>=3.11|{}\n");
}

// Through a dangling link, the file made is the link's target: that goes
// again, and the link, which was there before, stays.
TEST_F(InitTest, FailureThroughADanglingLinkRemovesTheTargetAndKeepsTheLink) {
  fs::create_symlink("target.toml", "pyproject.toml");
  write(root() / "package" / "pyproject.toml.tpl", "{nope}");
  EXPECT_THROW(init(), MissingKey);
  EXPECT_TRUE(fs::is_symlink("pyproject.toml"));
  EXPECT_FALSE(fs::exists("target.toml"));
}

// The files are UTF-8 text: a value with bytes that are no UTF-8 fails as
// Python's encoder fails on the surrogate escapes that stand for them, and
// before anything is made.
TEST_F(InitTest, ValueThatIsNoUtf8IsRefusedBeforeAnythingIsMade) {
  const struct {
    std::optional<std::string> Args::*field;
    std::string value;
    std::string message;
  } cases[] = {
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
    Args args = args_;
    args.*c.field = c.value;
    try {
      cmd_init(args, FakeParser({root() / "package", "0"}));
      ADD_FAILURE() << "no error for " << testing::PrintToString(c.value);
    } catch (const UnicodeEncodeError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.text, c.value);
    }
    EXPECT_TRUE(fs::is_empty("."));
  }
}

TEST_F(InitTest, FileInTheWayOfTheDirectoryFails) {
  write("demo", "a file");
  try {
    init();
    FAIL() << "no error";
  } catch (const OsError& e) {
    EXPECT_EQ(e.code, EEXIST);
  }
  EXPECT_TRUE(fs::exists("pyproject.toml"));
}

}  // namespace
}  // namespace tolve
