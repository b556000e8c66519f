/*
 * Tests the file-tree helpers remove_tree, exists, make_directory, glob, matching_names and
 * walk_directories against real files in a scratch directory. SetUp enters a fresh ScratchDir, so
 * every relative path a test builds with touch, std::filesystem or raw descriptor calls lands
 * inside it. Each test runs one helper and checks what is left on disk and, for failures, the
 * errno and path the OsError carries. Tests that take rights away from a directory give them back
 * before they end, and tests that need a denial to happen skip under root.
 */
#include "system/file_tree.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <future>
#include <latch>
#include <optional>
#include <string>
#include <utility>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve::files {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Each test runs in a fresh working directory of its own.
class FileTreeTest : public testing::Test {
 protected:
  // Entering here makes each test's relative paths resolve inside the scratch directory; the
  // ScratchDir destructor returns to the previous working directory before it removes the scratch
  // tree.
  void SetUp() override { scratch_.enter(); }

  static void touch(const fs::path& path) {
    // A bare name such as "file" has an empty parent path, so "." is passed instead; it always
    // exists, so nothing is made.
    fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
    // One byte is written, so every file made here is non-empty.
    std::ofstream(path) << "x";
  }

  ScratchDir scratch_{"file_tree_test"};
};

TEST_F(FileTreeTest, RemoveTreeTakesEverythingInsideButFollowsNoLink) {
  touch("outside/kept");
  touch("tree/a/b/file");
  fs::create_directories("tree/empty");
  // The target is absolute, so the link leads to "outside" wherever it is read from; the check on
  // "outside/kept" shows that the removal deleted the link and not what it leads to.
  fs::create_directory_symlink(scratch_.path() / "outside", "tree/a/link");
  // A link whose target does not exist must be removed as a link too.
  fs::create_symlink("nowhere", "tree/dangling");
  remove_tree("tree");
  // symlink_status does not follow links, so a leftover link named "tree" would still count as
  // present.
  EXPECT_FALSE(fs::exists(fs::symlink_status("tree")));
  EXPECT_TRUE(fs::exists("outside/kept"));
}

// Two removals of one tree at once, as of two clean-ups in one directory:
// each passes over what the other takes first, and only the tree itself can
// be missing for the one that comes last. The race is run several times on
// a tree wide and deep enough for the two to meet inside it.
TEST_F(FileTreeTest, RemoveTreePassesOverWhatAnotherRemovalTakesFirst) {
  // Each round rebuilds 20 directories of 40 files, 800 files in all, because the previous round
  // removed everything.
  for (int round = 0; round < 10; ++round) {
    for (int dir = 0; dir < 20; ++dir) {
      for (int file = 0; file < 40; ++file) {
        touch("tree/d" + std::to_string(dir) + "/sub/f" + std::to_string(file));
      }
    }
    // Both threads block here until the other arrives, so their removals start together.
    std::latch start(2);
    auto remove = [&]() -> std::optional<std::pair<int, std::string>> {
      start.arrive_and_wait();
      try {
        remove_tree("tree");
        return std::nullopt;
      } catch (const OsError& error) {
        return std::pair(error.code, error.path);
      }
    };
    auto other = std::async(std::launch::async, remove);
    // A braced list is evaluated left to right, so remove() reaches the latch on this thread
    // before other.get() blocks; in the other order both threads would wait forever.
    const auto results = {remove(), other.get()};
    for (const auto& failure : results) {
      if (failure) {
        // Losing the race may only show up as the top directory being gone, never as a failure on
        // a name inside it.
        EXPECT_EQ(*failure, std::pair(ENOENT, std::string("tree")));
      }
    }
    // ASSERT ends the test at the first leftover, so no later round starts on top of a partial
    // tree.
    ASSERT_FALSE(fs::exists("tree"));
  }
}

TEST_F(FileTreeTest, RemoveTreeRefusesALinkAndLeavesLinkAndTarget) {
  touch("target/file");
  fs::create_directory_symlink("target", "link");
  try {
    remove_tree("link");
    FAIL() << "a link was removed";
  } catch (const OsError& error) {
    // The refusal is not an operating system failure, so it carries no errno.
    EXPECT_EQ(error.code, 0);
    EXPECT_STREQ(error.what(), "Cannot call rmtree on a symbolic link");
  }
  EXPECT_TRUE(fs::is_symlink("link"));
  EXPECT_TRUE(fs::exists("target/file"));
}

TEST_F(FileTreeTest, RemoveTreeFailsWithTheOperatingSystemsError) {
  touch("file");
  fs::create_directories("locked/inner");
  touch("locked/inner/file");
  // With read and execute but no write, the entries of "inner" can be listed but not unlinked, so
  // the removal fails at its first file with EACCES.
  fs::permissions("locked/inner", fs::perms::owner_read | fs::perms::owner_exec);
  const std::pair<const char*, std::pair<int, std::string>> cases[] = {
      {"file", {ENOTDIR, "file"}},
      {"missing", {ENOENT, "missing"}},
      {"locked", {EACCES, "locked/inner/file"}},
  };
  for (const auto& [path, expected] : cases) {
    // Permission bits do not stop root, so this case would be removed instead of failing.
    if (expected.first == EACCES && geteuid() == 0) continue;  // root may write anywhere
    try {
      remove_tree(path);
      ADD_FAILURE() << path << " was removed";
    } catch (const OsError& error) {
      EXPECT_EQ(error.code, expected.first) << path;
      EXPECT_EQ(error.path, expected.second) << path;
    }
  }
  // Write access must come back before the scratch tree is removed, because the ScratchDir
  // destructor restores rights only on the scratch directory itself.
  fs::permissions("locked/inner", fs::perms::owner_all);
}

// A chain of directories "d/d/d/..." in the working directory, made and
// removed through descriptors, as no path reaches so deep.
int down(int fd) {
  // The old descriptor is closed whatever the result, so a walk holds one descriptor at a time; a
  // failed openat returns -1.
  int inner = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
  ::close(fd);
  return inner;
}

void make_chain(int depth) {
  // Each level is made relative to a descriptor of the one above it, so no call is ever given more
  // than the single name "d".
  int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth; ++i) {
    ::mkdirat(fd, "d", 0700);
    fd = down(fd);
  }
  ::close(fd);
}

void remove_chain(int depth) {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  // The walk goes down to the deepest level first, then works upward: at each step it opens ".."
  // and removes the child it just left.
  for (int i = 0; i < depth; ++i) fd = down(fd);
  for (int i = 0; i < depth; ++i) {
    int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
    ::unlinkat(parent, "d", AT_REMOVEDIR);
    ::close(fd);
    fd = parent;
  }
  ::close(fd);
}

TEST_F(FileTreeTest, RemoveTreeRefusesATreeDeeperThanAnyPathNames) {
  // Below "d", as many levels as a path of PATH_MAX characters can name.
  const int deepest = PATH_MAX / 2 + 1;
  // The removal holds a descriptor for each level.
  rlimit files;
  ::getrlimit(RLIMIT_NOFILE, &files);
  // Where PATH_MAX is 4096, deepest is 2049 and the hard limit must reach 2149; the extra 100
  // leave room for descriptors the process already holds.
  if (files.rlim_max < deepest + 100) GTEST_SKIP() << "too few descriptors allowed";
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  // The chain is one level deeper than the one that is accepted below, and remove_tree must refuse
  // it with ENAMETOOLONG.
  make_chain(deepest + 1);
  try {
    remove_tree("d");
    ADD_FAILURE() << "removed";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code, ENAMETOOLONG);
  }
  // remove_tree refused this chain, so it is removed through descriptors before a chain one level
  // shorter is built under the same name.
  remove_chain(deepest + 1);
  make_chain(deepest);
  remove_tree("d");
  EXPECT_FALSE(fs::exists("d"));
}

TEST_F(FileTreeTest, ExistsFollowsLinks) {
  touch("file");
  fs::create_symlink("file", "link");
  fs::create_symlink("nowhere", "dangling");
  EXPECT_TRUE(exists("file"));
  EXPECT_TRUE(exists("link"));
  EXPECT_FALSE(exists("dangling"));
  EXPECT_FALSE(exists("missing"));
}

// A second call on an existing directory keeps its contents; a link to a directory is accepted; a
// file or a dangling link fails with EEXIST.
TEST_F(FileTreeTest, MakeDirectoryKeepsADirectoryAndRefusesAnythingElse) {
  make_directory("dist");
  touch("dist/old.tar.gz");
  make_directory("dist");
  EXPECT_TRUE(fs::exists("dist/old.tar.gz"));
  fs::create_directory_symlink("dist", "linked");
  make_directory("linked");
  touch("file");
  fs::create_symlink("nowhere", "dangling");
  for (const char* path : {"file", "dangling"}) {
    try {
      make_directory(path);
      ADD_FAILURE() << path;
    } catch (const OsError& error) {
      EXPECT_EQ(error.code, EEXIST) << path;
    }
  }
}

// Of these names only "a.egg-info" and the directory "d.egg-info" qualify: the others are hidden,
// have a further suffix, sit in a subdirectory or differ in case.
TEST_F(FileTreeTest, GlobMatchesTheWorkingDirectoryOnlyAndNoLeadingDot) {
  for (const char* path : {"a.egg-info", ".hidden.egg-info", ".egg-info", "b.egg-info.txt",
                           "src/c.egg-info", "B.EGG-INFO"}) {
    touch(path);
  }
  fs::create_directory("d.egg-info");
  EXPECT_THAT(glob("*.egg-info"), UnorderedElementsAre("a.egg-info", "d.egg-info"));
  // A pattern that matches nothing gives an empty list, not the pattern itself.
  EXPECT_THAT(glob("*.none"), ElementsAre());
}

TEST_F(FileTreeTest, MatchingNamesLetsTheStarMatchALeadingDot) {
  touch("x/a.pyc");
  touch("x/.b.pyc");
  touch("x/c.py");
  // The results are bare names inside "x", not paths.
  EXPECT_THAT(matching_names("x", "*.pyc"), UnorderedElementsAre("a.pyc", ".b.pyc"));
}

// The directory a clean-up looks into may be gone, taken by another one.
TEST_F(FileTreeTest, MatchingNamesInADirectoryThatIsGoneAreNone) {
  EXPECT_THAT(matching_names("missing", "*.pyc"), ElementsAre());
}

TEST_F(FileTreeTest, WalkVisitsParentsFirstIncludingHiddenButNotLinkedDirectories) {
  fs::create_directories("a/b");
  fs::create_directories(".hidden/c");
  fs::create_directories("elsewhere/d");
  fs::create_directory_symlink(scratch_.path() / "elsewhere", "a/link");
  touch("a/file");
  std::vector<std::string> seen;
  walk_directories(".", [&](const fs::path& dir) {
    if (dir != ".") {
      // A top-level entry such as "a" has no parent path, so its parent is taken to be ".".
      const std::string parent = dir.has_parent_path() ? dir.parent_path().string() : ".";
      EXPECT_NE(std::find(seen.begin(), seen.end(), parent), seen.end()) << dir;
    }
    seen.push_back(dir.string());
  });
  // "a/link" is never visited, though it leads to a directory; "elsewhere" appears only through
  // its own path, and files never appear.
  EXPECT_THAT(seen, UnorderedElementsAre(".", "a", "a/b", ".hidden", ".hidden/c", "elsewhere",
                                         "elsewhere/d"));
}

TEST_F(FileTreeTest, WalkListsADirectoryOnlyAfterItsVisit) {
  fs::create_directories("a/gone/deeper");
  std::vector<std::string> seen;
  walk_directories(".", [&](const fs::path& dir) {
    seen.push_back(dir.string());
    // "a/gone" is removed during the visit of "a", before "a" is listed, so "a/gone" never
    // appears.
    if (dir == "a") fs::remove_all("a/gone");
  });
  EXPECT_THAT(seen, ElementsAre(".", "a"));
}

// Listed, then removed before its own listing (by the visit here, by another
// clean-up in a race): it is passed over, and the walk goes on to the rest.
TEST_F(FileTreeTest, WalkPassesOverADirectoryGoneBeforeItsListing) {
  fs::create_directories("a/inner");
  fs::create_directories("b/inner");
  std::vector<std::string> seen;
  walk_directories(".", [&](const fs::path& dir) {
    seen.push_back(dir.string());
    // Each directory is removed during its own visit, so its "inner" is never listed and the walk
    // still reaches the other one.
    if (dir == "a" || dir == "b") fs::remove_all(dir);
  });
  EXPECT_THAT(seen, UnorderedElementsAre(".", "a", "b"));
}

TEST_F(FileTreeTest, WalkPassesOverADirectoryItMayNotRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  fs::create_directories("closed/inside");
  // Without read permission, "closed" can be entered but not listed, so it is visited while
  // "closed/inside" is not.
  fs::permissions("closed", fs::perms::owner_write | fs::perms::owner_exec);
  std::vector<std::string> seen;
  walk_directories(".", [&](const fs::path& dir) { seen.push_back(dir.string()); });
  // Rights come back before the checks, so the scratch destructor can remove "closed/inside" even
  // if a check fails.
  fs::permissions("closed", fs::perms::owner_all);
  EXPECT_THAT(seen, UnorderedElementsAre(".", "closed"));
}

}  // namespace
}  // namespace tolve::files
