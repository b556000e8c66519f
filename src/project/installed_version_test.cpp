/*
 * Builds directory trees in a scratch directory to serve as search paths for
 * find_installed_version. It checks which metadata entry is picked, the version read from it, and
 * when the lookup gives up as undecided. entry creates a directory and returns its path as a
 * search-path element, and write creates a file together with its parent directories.
 */
#include "project/installed_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "system/scratch_dir.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;
using Outcome = InstalledVersion::Outcome;

class InstalledVersionTest : public testing::Test {
 protected:
  std::optional<std::string> entry(const fs::path& inside) {
    fs::create_directories(scratch_.path() / inside);
    return (scratch_.path() / inside).string();
  }

  void write(const fs::path& inside, const std::string& text) {
    fs::create_directories((scratch_.path() / inside).parent_path());
    std::ofstream(scratch_.path() / inside) << text;
  }

  static void expect_found(const InstalledVersion& found, const std::string& version) {
    EXPECT_EQ(found.outcome, Outcome::kFound);
    EXPECT_EQ(found.version, version);
  }

  ScratchDir scratch_{"installed_version_test"};
};

// "a" holds only another distribution and "missing" does not exist, so both are passed over. "b"
// comes before "c" on the path, and its "Tolve" normalises to "tolve", so it wins with 2.0.
TEST_F(InstalledVersionTest, TheFirstDirectoryHoldingMetadataWins) {
  write("a/other-1.0.dist-info/METADATA", "Version: 1.0\n");
  write("b/Tolve-2.0.dist-info/METADATA", "Version: 2.0\n");
  write("c/tolve-3.0.dist-info/METADATA", "Version: 3.0\n");
  auto missing = (scratch_.path() / "missing").string();
  expect_found(find_installed_version({entry("a"), missing, entry("b"), entry("c")}, "tolve"),
               "2.0");
}

// "tolve_" and "to.lve" normalise to "tolve_" and "to_lve", so neither matches. In
// "TOLVE.EGG-INFO" the name part ends at the last ".", giving "TOLVE" and then "tolve".
TEST_F(InstalledVersionTest, NamesMatchOnlyOnceNormalised) {
  write("a/tolve_-1.0.dist-info/METADATA", "Version: 1.0\n");
  write("a/to.lve-1.0.egg-info/PKG-INFO", "Version: 1.0\n");
  EXPECT_EQ(find_installed_version({entry("a")}, "tolve").outcome, Outcome::kNotInstalled);
  write("b/TOLVE.EGG-INFO/PKG-INFO", "Version: 4.0\n");
  expect_found(find_installed_version({entry("a"), entry("b")}, "tolve"), "4.0");
}

// Each entry in a directory of its own, found for the name it normalises to.
TEST_F(InstalledVersionTest, NamesThatNormaliseAlikeMatch) {
  // "foo..bar" shows that a run of separators becomes one "_". "Foo._Bar" shows that a mixed run
  // does too, and that egg-info entries normalise like dist-info ones.
  const std::pair<std::string, std::string> cases[] = {
      {"Zope-1.0.dist-info", "zope"},
      {"\xE2\x84\xAA-1.0.dist-info", "k"},  // KELVIN SIGN, whose lower case is "k"
      {"\xE2\x84\xAA" "elvin-1.0.dist-info", "kelvin"},  // and the letters after it stay
      {"foo..bar-1.0.dist-info", "foo_bar"},
      {"Foo._Bar-1.0.egg-info", "foo_bar"},
  };
  int number = 0;
  for (const auto& [name, normalised] : cases) {
    // Each case has a directory of its own so that entries cannot compete. The version equals the
    // directory number, which shows which entry was read.
    const std::string directory = std::to_string(++number);
    write(directory + "/" + name + "/METADATA", "Version: " + directory + "\n");
    expect_found(find_installed_version({entry(directory)}, normalised), directory);
  }
}

// An empty METADATA falls through to PKG-INFO, and "\r\n" line ends still yield a clean "2.0". A
// bare egg-info file is read itself. An empty dist-info directory is still a find, with no
// version.
TEST_F(InstalledVersionTest, MetadataFilesInTheirOrder) {
  write("a/tolve-1.dist-info/METADATA", "");
  write("a/tolve-1.dist-info/PKG-INFO", "Version: 2.0\r\n");
  expect_found(find_installed_version({entry("a")}, "tolve"), "2.0");
  write("b/tolve-1.egg-info", "Version: 3.0\n");
  expect_found(find_installed_version({entry("b")}, "tolve"), "3.0");
  write("c/Tolve-1.0-py3.11.egg/EGG-INFO/PKG-INFO", "Version: 4.0\n");
  expect_found(find_installed_version({entry("c/Tolve-1.0-py3.11.egg")}, "tolve"), "4.0");
  write("e/Tolve-1.0-py3.11/EGG-INFO/PKG-INFO", "Version: 5.0\n");  // not named "*.egg"
  EXPECT_EQ(find_installed_version({entry("e/Tolve-1.0-py3.11")}, "tolve").outcome,
            Outcome::kNotInstalled);
  write("f/tolve-1.dist-info/METADATA",
        "Metadata-Version: 2.1\r\nName: tolve\r\nVersion: 3.0\r\n");
  expect_found(find_installed_version({entry("f")}, "tolve"), "3.0");
  fs::create_directories(scratch_.path() / "d/tolve-1.dist-info");
  auto none = find_installed_version({entry("d")}, "tolve");
  EXPECT_EQ(none.outcome, Outcome::kFound);
  EXPECT_EQ(none.version, std::nullopt);
}

// A plain file on the path, a path entry with no value, an invalid UTF-8 METADATA and a path
// holding a NUL byte each leave the answer undecided.
TEST_F(InstalledVersionTest, LeavesToImportlibWhatItCannotReadExactly) {
  write("archive.zip", "PK");
  write("a/tolve-1.dist-info/METADATA", "Version: \xFF\n");
  auto archive = (scratch_.path() / "archive.zip").string();
  for (const auto& path : {std::vector<std::optional<std::string>>{archive},
                           {std::nullopt},
                           {entry("a")},
                           {std::string("a\0b", 3)}}) {
    EXPECT_EQ(find_installed_version(path, "tolve").outcome, Outcome::kUndecided);
  }
}

}  // namespace
}  // namespace tolve
