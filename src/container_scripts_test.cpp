/*
 * Checks the shell scripts that the container helpers generate, comparing whole script texts for
 * the pure and native wheel builds, the wheel test and the executable build, and checking the
 * Nuitka flag list case by case. The fixture clears the two index variables before each test and
 * restores them afterwards. With them cleared, the scripts fall back to the file index under
 * /src/.tolve. The index tests show that set values replace those defaults, that an empty value
 * counts as unset, and that values able to break out of their double quotes make the generators
 * throw ValueError.
 */
#include "container_scripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "container.h"
#include "errors.h"

namespace tolve::container {
namespace {

using ::testing::HasSubstr;

// Unsets the index settings for one test, and puts back what was there.
class ScriptsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each variable's earlier value is saved before it is unset, with nullopt for an absent one,
    // so TearDown can tell an unset variable from one set to the empty string.
    for (auto* variable : {kExtraIndexVariable, kSimpleIndexVariable}) {
      const char* value = getenv(variable);
      saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(variable);
    }
  }
  // An absent saved value is unset again rather than set to empty, so the environment after the
  // test matches the one before it.
  void TearDown() override {
    for (const auto& [variable, value] : saved_) {
      if (value)
        setenv(variable, value->c_str(), 1);
      else
        unsetenv(variable);
    }
  }
  // Pairs of variable name and earlier value; the names point at the header's constants, not at
  // copies.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The expected pure build: Nuitka is switched off by a config setting, and there is no auditwheel
// repair. Empty lines stand where the native script has its setup commands, its repair step and
// its move of repaired wheels into dist/.
constexpr const char* kPureBuild = R"(
set -e
manylinux-interpreters ensure "cp311-cp311"
PATH="/opt/python/cp311-cp311/bin:$PATH"
cd /src

rm -rf build/
python -m pip install   --upgrade   --extra-index-url="file:///src/.tolve/index"   --extra-index-url="file:///src/.tolve/index/simple"   build
python -m build --wheel --config-setting=build_with_nuitka=false

owner=$(stat -c '%u:%g' .)
chown -R "$owner" dist/ *.egg-info/ build/


rm -rf wheelhouse/

)";

TEST_F(ScriptsTest, PureWheelBuild) {
  EXPECT_EQ(wheel_build_script(false, "x86_64", "cp311-cp311", std::nullopt, std::nullopt),
            kPureBuild);
  // Empty setup and teardown strings give the same text as nullopt, since both leave an empty line
  // in their place.
  EXPECT_EQ(wheel_build_script(false, "x86_64", "cp311-cp311", "", ""), kPureBuild);
}

TEST_F(ScriptsTest, NativeWheelBuild) {
  // The setup text is inserted as it is, newline included. The architecture chooses which wheels
  // auditwheel repairs and which originals are deleted before the repaired ones move from
  // wheelhouse/ into dist/.
  EXPECT_EQ(wheel_build_script(true, "aarch64", "cp312-cp312", "yum install -y zlib\necho ok",
                               "echo bye"),
            R"(
set -e
manylinux-interpreters ensure "cp312-cp312"
PATH="/opt/python/cp312-cp312/bin:$PATH"
cd /src
yum install -y zlib
echo ok
rm -rf build/
python -m pip install   --upgrade   --extra-index-url="file:///src/.tolve/index"   --extra-index-url="file:///src/.tolve/index/simple"   build
python -m build --wheel 
auditwheel repair dist/*_aarch64.whl
owner=$(stat -c '%u:%g' .)
chown -R "$owner" dist/ *.egg-info/ build/
rm -f dist/*_aarch64.whl
mv wheelhouse/* dist/
rm -rf wheelhouse/
echo bye
)");
}

TEST_F(ScriptsTest, WheelTest) {
  // With no setup, the line after cd /src is empty. The wheel is installed with its test extra,
  // and a global git identity is set. The tests are copied to /tmp/test only when /src/tests
  // exists, and then pytest runs, followed by the teardown line.
  EXPECT_EQ(
      wheel_test_script("dist/demo-1.0-py3-none-any.whl", std::nullopt, "echo bye", std::nullopt),
      R"(
cd /src

pip install   --root-user-action=ignore   --extra-index-url="file:///src/.tolve/index"   --extra-index-url="file:///src/.tolve/index/simple"   "dist/demo-1.0-py3-none-any.whl"[test]
git config --global user.email 'test-runner@example.com'
git config --global user.name "Test Runner"
git config --global init.defaultBranch trunk
if [ -d /src/tests ];then
  mkdir -p /tmp/test
  cd /tmp/test
  cp -r /src/tests .
fi
python -m pytest -vv tests
echo bye
)");
}

// The test commands replace the default pytest line, one per line, before the empty teardown line.
// nullopt keeps the default, while an empty list and a list of one empty string each leave a
// single empty line there.
TEST_F(ScriptsTest, WheelTestLines) {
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
    auto script = wheel_test_script("w.whl", std::nullopt, std::nullopt, c.test);
    EXPECT_TRUE(script.ends_with(c.ending)) << script;
  }
}

// The first five flags do not change with the options. --lto=yes and --onefile-no-compression are
// appended in that order when their options are set, as the four combinations check.
TEST_F(ScriptsTest, NuitkaFlags) {
  const std::vector<std::string> fixed = {
      "--python-flag=-m", "--mode=onefile", "--output-dir=build/",
      "--output-filename=../dist/demo-x86_64-cp311-cp311-glibc", "--include-package-data=demo"};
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
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(nuitka_flags("demo", "demo-x86_64-cp311-cp311-glibc", c.lto, c.no_compress),
              expected);
  }
}

// The flag list is joined with spaces into the nuitka command, with the package name last. The
// output name is reused in the patchelf check, which drops the libgcc_s.so.1 dependency only when
// the binary lists it. An empty teardown leaves an empty last line.
TEST_F(ScriptsTest, ExecutableBuild) {
  const std::string exename = "demo-aarch64-cp311-cp311-musl";
  auto flags = nuitka_flags("demo", exename, true, false);
  EXPECT_EQ(executable_build_script("demo", exename, flags, std::nullopt, ""),
            R"script(
cd /src

mkdir -p build/ dist/
python -m pip install   --upgrade   --root-user-action=ignore   --extra-index-url="file:///src/.tolve/index"   --editable   .
NUITKA_RESOURCE_MODE=code mold -run python -m nuitka --python-flag=-m --mode=onefile --output-dir=build/ --output-filename=../dist/demo-aarch64-cp311-cp311-musl --include-package-data=demo --lto=yes demo
owner=$(stat -c '%u:%g' .)
chown -R "$owner" build/ dist/
# Workaround https://github.com/Nuitka/Nuitka/issues
if [[ "$(patchelf --print-needed "dist/demo-aarch64-cp311-cp311-musl")" == *"libgcc_s.so.1"* ]]; then
  patchelf --remove-needed libgcc_s.so.1 "dist/demo-aarch64-cp311-cp311-musl"
fi

)script");
}

// With both variables set, each replaces its own default in the wheel scripts. The executable
// build takes only the extra index, followed directly by --editable.
TEST_F(ScriptsTest, IndexSettings) {
  setenv(kExtraIndexVariable, "https://one.invalid/", 1);
  setenv(kSimpleIndexVariable, "https://two.invalid/simple", 1);
  const std::string both =
      R"(--extra-index-url="https://one.invalid/"   --extra-index-url="https://two.invalid/simple")";
  EXPECT_THAT(wheel_build_script(true, "x86_64", "cp311-cp311", std::nullopt, std::nullopt),
              HasSubstr(both));
  EXPECT_THAT(wheel_test_script("w.whl", std::nullopt, std::nullopt, std::nullopt),
              HasSubstr(both));
  EXPECT_THAT(executable_build_script("p", "e", {}, std::nullopt, std::nullopt),
              HasSubstr(R"(--extra-index-url="https://one.invalid/"   --editable)"));
  // An empty setting is no setting.
  setenv(kExtraIndexVariable, "", 1);
  // The local file index then returns in front of --editable.
  EXPECT_THAT(executable_build_script("p", "e", {}, std::nullopt, std::nullopt),
              HasSubstr(R"(--extra-index-url="file:///src/.tolve/index"   --editable)"));
}

TEST_F(ScriptsTest, IndexSettingsThatLeaveTheirQuotesAreRefused) {
  // Each value holds a quote, a trailing backslash, a command substitution or a line break, any of
  // which would end or escape a double-quoted shell word.
  for (const char* value : {"a\"b", "a\\", "$(id)", "`id`", "a\nb", "a\rb"}) {
    setenv(kExtraIndexVariable, value, 1);
    EXPECT_THROW(executable_build_script("p", "e", {}, std::nullopt, std::nullopt), ValueError)
        << value;
    // Unset before the other variable is tried, so only one bad value is present in each call.
    unsetenv(kExtraIndexVariable);
    setenv(kSimpleIndexVariable, value, 1);
    EXPECT_THROW(wheel_test_script("w", std::nullopt, std::nullopt, std::nullopt), ValueError)
        << value;
    unsetenv(kSimpleIndexVariable);
  }
}

}  // namespace
}  // namespace tolve::container
