/*
 * Tests real_path in a scratch directory holding real/sub, checking results against the canonical
 * scratch path. Cases cover removing dots, resolving links whether or not their targets exist,
 * following chains of links, ending a loop, and refusing a NUL byte.
 */
#include "system/real_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

class RealPathTest : public testing::Test {
 protected:
  void SetUp() override {
    // The directories are made before SetUp enters the scratch directory, through its absolute
    // path.
    fs::create_directories(dir() / "real" / "sub");
    scratch_.enter();
  }
  // The scratch directory as the system names it (/tmp may be a link).
  fs::path dir() const { return fs::canonical(scratch_.path()); }
  // Builds an expected absolute result under the canonical scratch path.
  std::string at(const std::string& relative) const { return (dir() / relative).string(); }

  ScratchDir scratch_{"real_path_test"};
};

TEST_F(RealPathTest, MakesAbsoluteAndTakesAwayDotsByTheText) {
  EXPECT_EQ(real_path("."), dir().string());
  EXPECT_EQ(real_path("real//./sub/"), at("real/sub"));
  EXPECT_EQ(real_path("real/../real/sub/.."), at("real"));
  EXPECT_EQ(real_path("missing/../real"), at("real"));
  // ".." at the root stays at the root.
  EXPECT_EQ(real_path("/../.."), "/");
  EXPECT_EQ(real_path(at("real") + "/x/y"), at("real/x/y"));  // a missing tail is kept
}

TEST_F(RealPathTest, ResolvesLinksWhetherOrNotTheirTargetsExist) {
  fs::create_symlink("real", dir() / "link");
  fs::create_symlink("not-yet", dir() / "dangling");
  fs::create_symlink(at("real/sub"), dir() / "absolute");
  fs::create_symlink("link/sub", dir() / "chain");
  EXPECT_EQ(real_path("link"), at("real"));
  EXPECT_EQ(real_path("dangling"), at("not-yet"));
  EXPECT_EQ(real_path("dangling/x"), at("not-yet/x"));
  EXPECT_EQ(real_path("absolute/.."), at("real"));  // ".." leaves the target
  EXPECT_EQ(real_path("chain"), at("real/sub"));
  // "chain" resolves to real/sub, so the two ".." climb back to the scratch directory itself.
  EXPECT_EQ(real_path(at("chain") + "/../.."), dir().string());
}

TEST_F(RealPathTest, FollowsAChainOfLinksToItsEnd) {
  fs::create_symlink("real", dir() / "l10");
  // Ten links, each leading to the next and l10 to "real", stay well below the count of links
  // real_path follows.
  for (int i = 9; i >= 1; --i) {
    fs::create_symlink("l" + std::to_string(i + 1), dir() / ("l" + std::to_string(i)));
  }
  EXPECT_EQ(real_path("l1"), at("real"));
  EXPECT_EQ(real_path("l1/sub/x"), at("real/sub/x"));
}

// As os.path.realpath gives it: the loop is left at the link it began with.
TEST_F(RealPathTest, ALoopOfLinksEnds) {
  fs::create_symlink("b", dir() / "a");
  fs::create_symlink("a", dir() / "b");
  EXPECT_EQ(real_path("a/x"), at("a/x"));
  EXPECT_EQ(real_path("b/x"), at("b/x"));
  EXPECT_EQ(real_path("a"), at("a"));
}

TEST_F(RealPathTest, RefusesANulByte) {
  // The explicit length keeps the NUL byte in the string.
  EXPECT_THROW(real_path(std::string("a\0b", 3)), ValueError);
}

}  // namespace
}  // namespace tolve
