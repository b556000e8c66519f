/*
 * Checks, inside a scratch directory, these behaviours. CreatedEntries removes what it made unless
 * kept and spares entries that existed before or were added by others. It names the part that
 * blocks a directory. check_directory_room accepts only directories or nothing along a path.
 */
#include "system/created_entries.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

class CreatedEntriesTest : public testing::Test {
 protected:
  void SetUp() override { scratch_.enter(); }
  ScratchDir scratch_{"created_entries_test"};
};

TEST_F(CreatedEntriesTest, WhatIsMadeGoesUnlessKept) {
  fs::create_directory("old");
  {
    CreatedEntries created;
    created.make_directories("old/a/b");
    created.create_file("old/a/b/file", "text");
    created.create_file("top", "");
  }
  // The directory that existed beforehand survives the unwinding, emptied of the a/b tree made
  // inside it.
  EXPECT_TRUE(fs::is_directory("old"));
  EXPECT_TRUE(fs::is_empty("old"));
  EXPECT_FALSE(fs::exists("top"));
  {
    CreatedEntries created;
    created.make_directories("old/a");
    created.create_file("old/a/file", "text");
    created.keep();
  }
  EXPECT_TRUE(fs::is_regular_file("old/a/file"));
}

// Another process may put its own entries into a directory the run made:
// those stay, and the directory with them.
TEST_F(CreatedEntriesTest, DirectoryWithEntriesOfAnothersStays) {
  {
    CreatedEntries created;
    created.make_directories("dir/sub");
    // This file is added after dir was recorded, so removing dir fails and both stay, while the
    // empty sub goes.
    std::ofstream("dir/theirs") << "theirs";
  }
  EXPECT_TRUE(fs::is_regular_file("dir/theirs"));
  EXPECT_FALSE(fs::exists("dir/sub"));
}

TEST_F(CreatedEntriesTest, MakingFailsNamingThePartInTheWay) {
  std::ofstream("file") << "";
  CreatedEntries created;
  try {
    created.make_directories("file/sub");
    FAIL() << "no error";
  } catch (const OsError& e) {
    EXPECT_EQ(e.code, EEXIST);
    // Only the blocking part is reported, not the full path that was asked for.
    EXPECT_EQ(e.path, "file");
  }
}

TEST(CheckDirectoryRoom, OnlyDirectoriesOrNothingMayStandOnThePath) {
  ScratchDir scratch("created_entries_test");
  scratch.enter();
  fs::create_directories("dir/sub");
  fs::create_directory_symlink("dir", "link");
  std::ofstream("dir/file") << "";
  fs::create_symlink("nowhere", "dangling");
  // link/sub/new/deeper passes because stat follows link to dir/sub, and the check stops at new,
  // the first missing part.
  for (const char* free : {"dir/sub", "link/sub/new/deeper", "missing/a", "dir/file2"}) {
    EXPECT_NO_THROW(check_directory_room(free)) << free;
  }
  // The dangling link is reported although stat fails on it, because lstat still finds an entry
  // there.
  const std::pair<const char*, const char*> blocked[] = {
      {"dir/file", "dir/file"}, {"link/file/x", "link/file"}, {"dangling/a", "dangling"}};
  for (const auto& [path, reported] : blocked) {
    try {
      check_directory_room(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const OsError& e) {
      EXPECT_EQ(e.code, EEXIST);
      EXPECT_EQ(e.path, reported);
    }
  }
}

}  // namespace
}  // namespace tolve
