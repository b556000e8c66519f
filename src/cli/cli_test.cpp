/*
 * Checks lexically_absolute against a table of inputs and checks the order of steps in main: the
 * directory change comes after a successful parse and before the handler, and a failed change
 * stops the run. MainTest saves the working directory before each test and restores it afterwards,
 * because main changes it.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve::cli {
namespace {

namespace fs = std::filesystem;

TEST(LexicallyAbsolute, NormalisesTheTextAlone) {
  const fs::path cwd = fs::current_path();
  const std::pair<std::string, fs::path> cases[] = {
      {".", cwd},
      {"", cwd},
      {"sub", cwd / "sub"},
      {"sub/", cwd / "sub"},
      {"a//b/./c", cwd / "a" / "b" / "c"},
      {"a/../b", cwd / "b"},
      {"link-that-need-not-exist/..", cwd},
      {"/x/y/../z", "/x/z"},
      {"/..", "/"},
  };
  for (const auto& [directory, expected] : cases) {
    EXPECT_EQ(lexically_absolute(directory), expected) << directory;
  }
}

class MainTest : public testing::Test {
 protected:
  void SetUp() override { start_ = fs::current_path(); }
  void TearDown() override { fs::current_path(start_); }
  fs::path start_;
  // The package path does not exist, so any handler that reads a template fails.
  const Package package_{"/nonexistent-package", "0"};
};

TEST_F(MainTest, MissingDirectoryIsAnOsErrorAndNoHandlerRuns) {
  try {
    main({"-C", "no-such-dir/x/..", "init", "--name", "n"}, package_);
    FAIL() << "no error";
  } catch (const OsError& e) {
    EXPECT_EQ(e.code, ENOENT);
    // The error names the path after lexical normalisation: "no-such-dir/x/.." becomes
    // "no-such-dir".
    EXPECT_EQ(e.path, start_ / "no-such-dir");
  }
  EXPECT_EQ(fs::current_path(), start_);
}

TEST_F(MainTest, InvalidCommandLineLeavesTheDirectory) {
  testing::internal::CaptureStderr();
  EXPECT_THROW(main({"-C", "/", "bogus"}, package_), Exit);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fs::current_path(), start_);
}

TEST_F(MainTest, ChangesToTheLexicalDirectoryThenRunsTheHandler) {
  const ScratchDir scratch("cli_test");
  const fs::path& root = scratch.path();
  fs::create_directories(root / "elsewhere" / "deep");
  fs::create_directories(root / "b");
  // Through the link, "link/../b" would lead to elsewhere/b, which does not exist; taken
  // lexically, it is root/b.
  fs::create_directory_symlink(root / "elsewhere" / "deep", root / "link");
  // init reaches its first template read, which fails: there is no package.
  EXPECT_THROW(main({"-C", (root / "link/../b").string(), "init", "--name=n", "--description=d",
                     "--author-name=a", "--author-email=e", "--license=MIT"},
                    package_),
               OsError);
  EXPECT_EQ(fs::current_path(), root / "b");
  fs::current_path(start_);
}

}  // namespace
}  // namespace tolve::cli
