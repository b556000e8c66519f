// The clean-up in a scratch working directory.
#include "local/clean.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <set>
#include <sstream>
#include <string>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class CleanTest : public testing::Test {
 protected:
  // Each test runs inside its own scratch directory, so the relative paths clean() works on all
  // fall inside it.
  void SetUp() override { scratch_.enter(); }

  static void touch(const fs::path& path) {
    // Parent directories are made first, so one call lays out any nested artifact; each file holds
    // one byte.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

  // What clean() printed.
  static std::string clean_shown() {
    CaptureStdout();
    // The capture is ended before rethrowing, so a failing clean does not leave stdout captured
    // for the next test.
    try {
      clean();
    } catch (...) {
      GetCapturedStdout();
      throw;
    }
    return GetCapturedStdout();
  }

  // Every path left below the working directory, links not followed.
  static std::set<std::string> left() {
    std::set<std::string> paths;
    // Directory links are not followed by default, so a link is listed as one entry.
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
      paths.insert(entry.path().lexically_relative(".").string());
    }
    return paths;
  }

  ScratchDir scratch_{"clean_test"};
};

TEST_F(CleanTest, RemovesEveryArtifactAndNothingElse) {
  // Only top-level names match the fixed directories and the glob patterns, and the globs skip
  // dot-prefixed names. __pycache__ and .pyc are removed at any depth, hidden directories
  // included, and case matters, so Build stays.
  for (const char* path : {
           "build/lib/x.so",
           "dist/demo-1.tar.gz",
           ".venv/lib/__pycache__/y.pyc",
           "wheelhouse/demo.whl",
           "demo.egg-info/PKG-INFO",
           "demo.build/x",
           "demo.dist/x",
           "__pycache__/a.cpython-311.pyc",
           "pkg/__pycache__/b.pyc",
           "pkg/__pycache__/__pycache__/c",
           ".hidden/__pycache__/d.pyc",
           "pkg/loose.pyc",
           ".hidden/.dotted.pyc",
           "top.pyc",
           // Kept: not at the top, hidden, or not matching.
           "src/nested.egg-info/PKG-INFO",
           ".dot.egg-info/PKG-INFO",
           "pkg/module.py",
           "pkg/keep.pyc.txt",
           "Build/x",
           "notes.dist.txt",
       }) {
    touch(path);
  }
  EXPECT_EQ(clean_shown(), "Cleaning build artifacts...\nClean complete\n");
  // .hidden stays as an empty directory once its cache and compiled file are gone.
  EXPECT_EQ(left(), (std::set<std::string>{
                        "src", "src/nested.egg-info", "src/nested.egg-info/PKG-INFO",
                        ".dot.egg-info", ".dot.egg-info/PKG-INFO", "pkg", "pkg/module.py",
                        "pkg/keep.pyc.txt", "Build", "Build/x", "notes.dist.txt", ".hidden"}));
}

TEST_F(CleanTest, NothingToRemoveIsNoError) {
  EXPECT_EQ(clean_shown(), "Cleaning build artifacts...\nClean complete\n");
  EXPECT_TRUE(left().empty());
}

TEST_F(CleanTest, ADanglingLinkCountsAsMissingAndStays) {
  // A link whose target is missing counts as absent, so it is neither removed nor an error.
  fs::create_symlink("nowhere", "build");
  fs::create_symlink("nowhere", "x.egg-info");
  fs::create_symlink("nowhere", "__pycache__");
  EXPECT_EQ(clean_shown(), "Cleaning build artifacts...\nClean complete\n");
  EXPECT_EQ(left(), (std::set<std::string>{"build", "x.egg-info", "__pycache__"}));
}

TEST_F(CleanTest, TheWalkDoesNotEnterLinkedDirectories) {
  touch("elsewhere/__pycache__/x.pyc");
  touch("elsewhere/y.pyc");
  fs::create_directories("project");
  // project/linked points outside the working directory, so the files there survive only if the
  // walk does not follow it.
  fs::create_directory_symlink(scratch_.path() / "elsewhere", "project/linked");
  fs::current_path("project");
  clean_shown();
  EXPECT_TRUE(fs::exists(scratch_.path() / "elsewhere/__pycache__/x.pyc"));
  EXPECT_TRUE(fs::exists(scratch_.path() / "elsewhere/y.pyc"));
}

// Two clean-ups at once in one directory, as from two terminals: each
// passes over what the other removes first, and both complete.
TEST_F(CleanTest, TwoAtOnceBothComplete) {
  // Ten rounds of 300 files widen the window in which the two runs race over the same entries.
  for (int round = 0; round < 10; ++round) {
    for (int file = 0; file < 300; ++file) {
      const std::string name = std::to_string(file);
      touch("build/lib/x/f" + name + ".py");
      touch(".venv/lib/m" + name + "/__init__.py");
      touch("pkg" + std::to_string(file % 10) + "/__pycache__/m" + name + ".pyc");
      touch("pkg" + std::to_string(file % 10) + "/loose" + name + ".pyc");
    }
    // The latch releases both runs together, so their removals overlap.
    std::latch start(2);
    auto run = [&] {
      start.arrive_and_wait();
      clean();
    };
    CaptureStdout();
    auto other = std::async(std::launch::async, run);
    EXPECT_NO_THROW(run());
    EXPECT_NO_THROW(other.get());
    // The two runs' lines, in whatever order they came.
    std::istringstream shown(GetCapturedStdout());
    std::multiset<std::string> lines;
    for (std::string line; std::getline(shown, line);) lines.insert(line);
    EXPECT_EQ(lines, (std::multiset<std::string>{"Cleaning build artifacts...",
                                                 "Cleaning build artifacts...", "Clean complete",
                                                 "Clean complete"}));
    // Only the pkgN directories remain, empty once their caches and loose .pyc files are gone.
    EXPECT_EQ(left(), (std::set<std::string>{"pkg0", "pkg1", "pkg2", "pkg3", "pkg4", "pkg5",
                                             "pkg6", "pkg7", "pkg8", "pkg9"}));
  }
}

// The first failing removal ends the clean-up: earlier removals stay done,
// later ones are not made, and "Clean complete" is not printed.
TEST_F(CleanTest, TheFirstFailingRemovalStopsIt) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    int code;
    std::vector<std::string> removed;
    std::vector<std::string> kept;
  };
  // A link named dist fails with code 0 after build is gone and before .venv is touched. A file
  // where a tree is expected gives ENOTDIR, and a directory named .pyc gives EISDIR. Each case
  // fails at the step that meets it: egg-info before .build trees, and caches before compiled
  // files.
  const Case cases[] = {
      {"link named dist",
       [] {
         touch("target/file");
         fs::create_directory_symlink("target", "dist");
       },
       0,
       {"build"},
       {"dist", "target/file", ".venv/x"}},
      {"file named like a tree",
       [] { touch("x.egg-info"); },
       ENOTDIR,
       {"build", ".venv/x"},
       {"x.egg-info", "y.build/x"}},
      {"file named __pycache__",
       [] { touch("pkg/__pycache__"); },
       ENOTDIR,
       {"y.build/x"},
       {"pkg/__pycache__", "a.pyc"}},
      {"directory named like a compiled file",
       [] { fs::create_directories("pkg/odd.pyc"); },
       EISDIR,
       {"y.build/x"},
       {"pkg/odd.pyc"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The same four artifacts are laid out in each case, so which ones are gone shows how far the
    // clean got.
    for (const char* path : {"build/x", ".venv/x", "y.build/x", "a.pyc"}) touch(path);
    test.arrange();
    CaptureStdout();
    try {
      clean();
      ADD_FAILURE() << "no error";
    } catch (const OsError& error) {
      EXPECT_EQ(error.code, test.code);
    }
    EXPECT_EQ(GetCapturedStdout(), "Cleaning build artifacts...\n");
    for (const auto& path : test.removed) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : test.kept) EXPECT_TRUE(fs::exists(path)) << path;
    // Everything is removed between cases, since a failing clean leaves the directory partly
    // cleaned.
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  }
}

}  // namespace
}  // namespace tolve
