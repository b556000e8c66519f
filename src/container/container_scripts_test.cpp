/*
 * Checks the shell texts from container_scripts.h by comparing whole scripts or exact substrings,
 * down to the blank lines that absent pieces leave, and checks the order of nuitka_flags.
 * ScriptsTest unsets the two package index variables before each test and restores them after, so
 * the scripts see the default indexes unless a test sets its own. Tests that call setenv rely on
 * TearDown to undo it. The refusal cases show that a bad index setting throws ValueError before
 * any script text is returned.
 */
#include "container/container_scripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "container/container.h"
#include "system/errors.h"

namespace tolve::container {
namespace {

using ::testing::HasSubstr;

// Unsets the index settings for one test, and puts back what was there.
class ScriptsTest : public testing::Test {
 protected:
  // Saves each variable's value, or nullopt when it was unset, before unsetting it, so TearDown
  // can tell a variable that was set from one that was absent.
  void SetUp() override {
    for (auto* variable : {kExtraIndexVariable, kSimpleIndexVariable}) {
      const char* value = getenv(variable);
      // The value is copied into a std::string at once, because the pointer getenv returns may no
      // longer be valid after the unsetenv on the next line.
      saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(variable);
    }
  }
  // A variable that was absent is unset again, which also undoes any setenv a test made to it.
  void TearDown() override {
    for (const auto& [variable, value] : saved_) {
      if (value)
        setenv(variable, value->c_str(), 1);
      else
        unsetenv(variable);
    }
  }
  // Name and prior value pairs, filled by SetUp. Each test gets a fresh fixture, so this holds
  // exactly the two entries.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// An empty setup or teardown string must give the same script as an absent one, for all three
// script builders.
TEST_F(ScriptsTest, EmptySetupAndTeardownAreNone) {
  EXPECT_EQ(
      wheel_build_script(false, "x86_64", "cp311-cp311", "", "", kFlatProject),
      wheel_build_script(false, "x86_64", "cp311-cp311", std::nullopt, std::nullopt, kFlatProject));
  EXPECT_EQ(wheel_test_script("w.whl", "", "", std::nullopt),
            wheel_test_script("w.whl", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(executable_build_script("p", "e", {}, "", "", kFlatProject),
            executable_build_script("p", "e", {}, std::nullopt, std::nullopt, kFlatProject));
}

// The lines that differ between a pure and a native wheel build.
TEST_F(ScriptsTest, WheelBuildKinds) {
  // A two-line setup is inserted verbatim, so its own line break becomes a script line break
  // between a and b.
  const std::string pure =
      wheel_build_script(false, "aarch64", "cp311-cp311", "a\nb", "c", kFlatProject);
  EXPECT_THAT(pure, HasSubstr("\ncd /src\na\nb\nrm -rf build/\n"));
  // For a pure wheel the only build flag is the config setting. Each of the three native-only
  // lines becomes an empty line: one blank before owner= and two after the chown loop, then rm -rf
  // wheelhouse/ and the teardown c.
  EXPECT_THAT(pure,
              HasSubstr("\npython -m build --wheel --config-setting=build_with_nuitka=false\n\n"
                        "owner=$(stat -c '%u:%g' .)\n"
                        "for path in dist/ *.egg-info/ build/; do if [ -e \"$path\" ]; then chown "
                        "-R \"$owner\" \"$path\"; fi; done\n\n\nrm -rf wheelhouse/\nc\n"));
  // With native set, flags stays empty and joined returns nothing, so the build line ends in a
  // space before its line break.
  const std::string native =
      wheel_build_script(true, "aarch64", "cp311-cp311", "", "", kFlatProject);
  EXPECT_THAT(native, HasSubstr("\npython -m build --wheel \n"
                                "auditwheel repair dist/*_aarch64.whl\n"
                                "owner=$(stat -c '%u:%g' .)\n"
                                "for path in dist/ *.egg-info/ build/; do if [ -e \"$path\" ]; "
                                "then chown -R \"$owner\" \"$path\"; fi; done\n"
                                "rm -f dist/*_aarch64.whl\n"
                                "mv wheelhouse/* dist/\n"
                                "rm -rf wheelhouse/\n\n"));
  // Only the wheel build starts with set -e. The interpreter tag is quoted both for
  // manylinux-interpreters and inside PATH, and an empty setup leaves a blank line after cd /src.
  EXPECT_TRUE(
      native.starts_with("\nset -e\nmanylinux-interpreters ensure \"cp311-cp311\"\n"
                         "PATH=\"/opt/python/cp311-cp311/bin:$PATH\"\ncd /src\n\n"));
}

TEST_F(ScriptsTest, WheelTestInstall) {
  // The setup runs before pip install, so a relative wheel path resolves from whatever directory
  // the setup leaves.
  const std::string script = wheel_test_script("dist/a.whl", "cd sub", "echo bye", std::nullopt);
  // With both variables unset, the two index options hold the defaults under /src/.tolve/index.
  // The wheel path is quoted and [test] follows outside the quotes, so the shell joins them into
  // one word.
  EXPECT_TRUE(script.starts_with(
      "\ncd /src\ncd sub\npip install   --root-user-action=ignore   "
      "--extra-index-url=\"file:///src/.tolve/index\"   "
      "--extra-index-url=\"file:///src/.tolve/index/simple\"   \"dist/a.whl\"[test]\n"))
      << script;
  // With no test lines the default pytest command runs, and the teardown comes after it.
  EXPECT_TRUE(script.ends_with("fi\npython -m pytest -vv tests\necho bye\n")) << script;
}

TEST_F(ScriptsTest, WheelTestLines) {
  // An empty vector and a vector holding one empty string both join to an empty string. Either one
  // gives a blank line where the test command goes, followed by the blank line of the absent
  // teardown.
  const struct {
    std::optional<std::vector<std::string>> test;
    std::string ending;
  } cases[] = {
      {std::nullopt, "fi\npython -m pytest -vv tests\n\n"},
      {std::vector<std::string>{"a", "b"}, "fi\na\nb\n\n"},
      {std::vector<std::string>{}, "fi\n\n\n"},
      {std::vector<std::string>{""}, "fi\n\n\n"},
  };
  for (const auto& c : cases) {
    // Setup and teardown are absent, so only the test lines change the ending.
    auto script = wheel_test_script("w.whl", std::nullopt, std::nullopt, c.test);
    EXPECT_TRUE(script.ends_with(c.ending)) << script;
  }
}

// The five fixed flags always come first, in this order. The output filename starts with ../ so
// that, relative to the build/ output directory, it lands in dist/.
TEST_F(ScriptsTest, NuitkaFlags) {
  const std::vector<std::string> fixed = {
      "--python-flag=-m", "--mode=onefile", "--output-dir=build/",
      "--output-filename=../dist/demo-x86_64-cp311-cp311-glibc", "--include-package-data=demo"};
  // The four cases cover every combination of the two booleans. When both are set, --lto=yes comes
  // before --onefile-no-compression.
  const struct {
    bool lto, no_compress;
    std::vector<std::string> tail;
  } cases[] = {
      {false, false, {}},
      {true, false, {"--lto=yes"}},
      {false, true, {"--onefile-no-compression"}},
      {true, true, {"--lto=yes", "--onefile-no-compression"}},
  };
  for (const auto& c : cases) {
    auto expected = fixed;
    // The expected list is the fixed prefix followed by this case's tail.
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(nuitka_flags("demo", "demo-x86_64-cp311-cp311-glibc", c.lto, c.no_compress),
              expected);
  }
}

TEST_F(ScriptsTest, ExecutableBuild) {
  const std::string exename = "demo-aarch64-cp311-cp311-musl";
  // lto is on and compression is left on, so --lto=yes is the only optional flag.
  auto flags = nuitka_flags("demo", exename, true, false);
  // Compares the whole script. The absent setup and the empty teardown each leave a blank line.
  // Only the extra index is passed, ahead of the editable install, and the bare package name
  // follows the flags because the root is flat.
  EXPECT_EQ(executable_build_script("demo", exename, flags, std::nullopt, "", kFlatProject),
            R"script(
cd /src

mkdir -p build/ dist/
python -m pip install   --upgrade   --root-user-action=ignore   --extra-index-url="file:///src/.tolve/index"   --editable   .
NUITKA_RESOURCE_MODE=code mold -run python -m nuitka --python-flag=-m --mode=onefile --output-dir=build/ --output-filename=../dist/demo-aarch64-cp311-cp311-musl --include-package-data=demo --lto=yes demo
owner=$(stat -c '%u:%g' .)
for path in dist/ *.egg-info/ build/; do if [ -e "$path" ]; then chown -R "$owner" "$path"; fi; done
# Workaround https://github.com/Nuitka/Nuitka/issues
if [[ "$(patchelf --print-needed "dist/demo-aarch64-cp311-cp311-musl")" == *"libgcc_s.so.1"* ]]; then
  patchelf --remove-needed libgcc_s.so.1 "dist/demo-aarch64-cp311-cp311-musl"
fi

)script");
}

// Outside a flat project the egg-info under the package root is chowned too,
// and Nuitka is handed the package where it lies.
TEST_F(ScriptsTest, PackageRoot) {
  const struct {
    std::string root, owned, package;
  } cases[] = {
      {"src", "dist/ *.egg-info/ src/*.egg-info/ build/", "src/demo"},
      {"lib/python", "dist/ *.egg-info/ lib/python/*.egg-info/ build/", "lib/python/demo"},
      {"my src", "dist/ *.egg-info/ 'my src'/*.egg-info/ build/", "'my src'/demo"},
      {"$(id)", "dist/ *.egg-info/ '$(id)'/*.egg-info/ build/", "'$(id)'/demo"},
  };
  // With a single flag, the package path is the next word after --mode=onefile.
  const std::vector<std::string> flags = {"--mode=onefile"};
  for (const auto& c : cases) {
    // Both builders share give_to_owner, so the same loop prefix must appear in each script.
    const std::string owned = "\nfor path in " + c.owned + "; do if [ -e \"$path\" ]; then chown";
    EXPECT_THAT(wheel_build_script(false, "x86_64", "cp311-cp311", "", "", c.root),
                HasSubstr(owned));
    const std::string executable = executable_build_script("demo", "e", flags, "", "", c.root);
    EXPECT_THAT(executable, HasSubstr(owned));
    // Nuitka gets the quoted root joined to the package by a slash, and the owner line follows
    // straight after.
    EXPECT_THAT(executable, HasSubstr(" --mode=onefile " + c.package + "\nowner="));
  }
}

// Both wheel scripts pass the extra index and then the simple index, separated by three spaces.
// The executable build passes only the extra index, right before --editable.
TEST_F(ScriptsTest, IndexSettings) {
  setenv(kExtraIndexVariable, "https://one.invalid/", 1);
  setenv(kSimpleIndexVariable, "https://two.invalid/simple", 1);
  const std::string both =
      R"(--extra-index-url="https://one.invalid/"   --extra-index-url="https://two.invalid/simple")";
  EXPECT_THAT(
      wheel_build_script(true, "x86_64", "cp311-cp311", std::nullopt, std::nullopt, kFlatProject),
      HasSubstr(both));
  EXPECT_THAT(wheel_test_script("w.whl", std::nullopt, std::nullopt, std::nullopt),
              HasSubstr(both));
  EXPECT_THAT(executable_build_script("p", "e", {}, std::nullopt, std::nullopt, kFlatProject),
              HasSubstr(R"(--extra-index-url="https://one.invalid/"   --editable)"));
  // An empty setting is no setting.
  setenv(kExtraIndexVariable, "", 1);
  // Setting the extra variable to an empty string brings back the same default file index that
  // WheelTestInstall expects.
  EXPECT_THAT(executable_build_script("p", "e", {}, std::nullopt, std::nullopt, kFlatProject),
              HasSubstr(R"(--extra-index-url="file:///src/.tolve/index"   --editable)"));
}

TEST_F(ScriptsTest, IndexSettingsThatLeaveTheirQuotesAreRefused) {
  // Each value holds one of the characters quoted_index rejects: a double quote, a backslash, $, a
  // backtick, a line feed or a carriage return.
  for (const char* value : {"a\"b", "a\\", "$(id)", "`id`", "a\nb", "a\rb"}) {
    setenv(kExtraIndexVariable, value, 1);
    // The extra setting is checked through the executable build, and the simple setting through
    // the wheel test.
    EXPECT_THROW(executable_build_script("p", "e", {}, std::nullopt, std::nullopt, kFlatProject),
                 ValueError)
        << value;
    // Unset before the other variable is set, so each call sees only one bad value.
    unsetenv(kExtraIndexVariable);
    setenv(kSimpleIndexVariable, value, 1);
    EXPECT_THROW(wheel_test_script("w", std::nullopt, std::nullopt, std::nullopt), ValueError)
        << value;
    unsetenv(kSimpleIndexVariable);
  }
}

}  // namespace
}  // namespace tolve::container
