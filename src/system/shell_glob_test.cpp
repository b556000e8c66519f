/*
 * Tests first_glob_match on files made under a scratch directory. Most cases put the absolute
 * scratch path in front of the pattern, so they do not depend on the working directory. The last
 * test enters the directory itself to check relative patterns and then returns. The cases cover
 * wildcards within one name, hidden names, literal backslashes, literal paths that must exist,
 * very long patterns, the order in which names are listed, and directories that cannot be listed.
 */
#include "system/shell_glob.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

class ShellGlobTest : public testing::Test {
 protected:
  void touch(const fs::path& relative) {
    fs::create_directories((dir() / relative).parent_path());
    std::ofstream(dir() / relative).put('x');
  }
  std::optional<std::string> match(const std::string& pattern) {
    // The absolute prefix holds no wildcards, so it is copied into the result unchanged.
    return first_glob_match(dir().string() + "/" + pattern);
  }
  std::string path(const std::string& relative) { return dir().string() + "/" + relative; }

  const fs::path& dir() const { return scratch_.path(); }

  ScratchDir scratch_{"shell_glob_test"};
};

TEST_F(ShellGlobTest, WildcardsMatchWithinOneName) {
  touch("dist/a-1_x86_64.whl");
  EXPECT_EQ(match("dist/*_x86_64.whl"), path("dist/a-1_x86_64.whl"));
  EXPECT_EQ(match("dist/a-?_x86_64.whl"), path("dist/a-1_x86_64.whl"));
  EXPECT_EQ(match("dist/a-[0-9]_*.whl"), path("dist/a-1_x86_64.whl"));
  EXPECT_EQ(match("dist/a-[!1]_*.whl"), std::nullopt);
  EXPECT_EQ(match("*/a-1_x86_64.whl"), path("dist/a-1_x86_64.whl"));
  // Only "dist" is at the top level, so "*.whl" has nothing to match there.
  EXPECT_EQ(match("*.whl"), std::nullopt);  // "*" stays within one name
}

TEST_F(ShellGlobTest, LeadingDotIsNeverMatchedByAWildcard) {
  touch("plain/a.whl");
  // "." and ".." are no names of the directory, as for Python's glob.
  for (const char* pattern : {"plain/.*", "plain/.?", "plain/.*/a.whl", "plain/.*/plain/a.whl"}) {
    EXPECT_EQ(match(pattern), std::nullopt) << pattern;
  }
  touch("dist/.hidden.whl");
  EXPECT_EQ(match("dist/*.whl"), std::nullopt);
  EXPECT_EQ(match("dist/?hidden.whl"), std::nullopt);
  // Even a bracket that lists "." cannot match a leading dot.
  EXPECT_EQ(match("dist/[.]hidden.whl"), std::nullopt);
  EXPECT_EQ(match("dist/.*.whl"), path("dist/.hidden.whl"));
  EXPECT_EQ(match("dist/.*"), path("dist/.hidden.whl"));  // never "." or ".."
}

TEST_F(ShellGlobTest, BackslashIsAnOrdinaryCharacter) {
  touch("a\\*b");
  touch("a*b");
  // In the pattern "a\*" the backslash is literal and the star matches "b"; the name "a*b" does
  // not begin with "a\".
  EXPECT_EQ(match("a\\*"), path("a\\*b"));
}

TEST_F(ShellGlobTest, LiteralPatternsMustExist) {
  touch("dist/a.whl");
  EXPECT_EQ(match("dist/a.whl"), path("dist/a.whl"));
  EXPECT_EQ(match("dist/b.whl"), std::nullopt);
  EXPECT_EQ(match("dist"), path("dist"));
}

TEST_F(ShellGlobTest, AnyNumberOfPlainComponents) {
  std::string deep;
  // 200000 components make 400000 characters, far past PATH_MAX, so the search stops extending the
  // prefix and finds nothing.
  for (int i = 0; i < 200000; ++i) deep += "a/";
  EXPECT_EQ(match(deep + "*.whl"), std::nullopt);
  EXPECT_EQ(match(deep + "a.whl"), std::nullopt);
}

TEST_F(ShellGlobTest, NamesComeInListingOrder) {
  // Because 37 and 300 share no factor, (i * 37) % 300 visits every number from 0 to 299 once, so
  // the files are created out of numeric order.
  for (int i = 0; i < 300; ++i) touch("dist/w" + std::to_string((i * 37) % 300) + ".whl");
  DIR* listing = opendir(path("dist").c_str());
  std::string first;
  // The first entry other than "." and ".." is the one the directory lists first, and the glob
  // must return the same one.
  while (const dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") {
      first = name;
      break;
    }
  }
  closedir(listing);
  EXPECT_EQ(match("dist/*.whl"), path("dist/" + first));
}

TEST_F(ShellGlobTest, UnlistableDirectoriesMatchNothing) {
  touch("file");
  // A regular file cannot be opened as a directory, so the wildcard under it matches nothing.
  EXPECT_EQ(match("file/*"), std::nullopt);
  EXPECT_EQ(match("missing/*"), std::nullopt);
}

TEST_F(ShellGlobTest, RelativePatternsGiveRelativePaths) {
  touch("dist/a.whl");
  auto start = fs::current_path();
  // The fixture never enters the scratch directory, so this test changes the working directory
  // itself and restores it at the end.
  fs::current_path(dir());
  EXPECT_EQ(first_glob_match("dist/*.whl"), "dist/a.whl");
  EXPECT_EQ(first_glob_match("dist//*.whl"), "dist//a.whl");  // the pattern's own separators
  // Literal components, "." included, are kept exactly as written, and the match only needs the
  // whole path to exist.
  EXPECT_EQ(first_glob_match(".//dist/./a.whl"), ".//dist/./a.whl");
  EXPECT_EQ(first_glob_match("*/a.whl"), "dist/a.whl");
  // An empty pattern has no components and so matches nothing.
  EXPECT_EQ(first_glob_match(""), std::nullopt);
  fs::current_path(start);
}

}  // namespace
}  // namespace tolve
