/*
 * Tests the requirement coverage checks. The main table compares `requirements_not_satisfied_by`
 * against expected uncovered texts that are first run through the requirement parser, so a case
 * may spell them freely. The other tests cover evaluating markers at the lowest Python that
 * `requires_python` allows, errors escaping at once, environment generation, `get_min_version` and
 * `specifier_covers`.
 */
#include "project/requirement_coverage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pep/errors.h"
#include "pep/requirement.h"

namespace tolve {
namespace {

using Texts = std::vector<std::string>;

// The text forms as the requirement parser writes them.
Texts normal(const Texts& texts) {
  Texts result;
  // Parsing and writing back with str() gives the spelling the function returns; a text that does
  // not parse throws here, before any comparison.
  for (const auto& text : texts) result.push_back(pep::Requirement::parse(text).str());
  return result;
}

struct Case {
  Texts expected;
  Texts actual;
  Texts uncovered;
};

TEST(Coverage, RequirementsNotSatisfiedBy) {
  // In the second case nothing is actual, so all three are uncovered: "b>=2" and "b>=3" come out
  // together under b's first appearance, and then "a".
  const Case cases[] = {
      {{}, {"pytest"}, {}},
      {{"b>=2", "a", "b>=3"}, {}, {"b>=2", "b>=3", "a"}},
      {{"pytest"}, {"pytest>=7"}, {}},
      {{"pytest>=7"}, {"pytest"}, {"pytest>=7"}},
      {{"pytest>=8"}, {"pytest>=7.4"}, {"pytest>=8"}},
      {{"foo>=2"}, {"foo>=1,>=3"}, {"foo>=2"}},
      {{"setuptools==69.0"}, {"setuptools>=70"}, {}},
      {{"setuptools==69.0"}, {"setuptools==69.0.0"}, {"setuptools==69.0"}},
      {{"foo>=1"}, {"foo==1.5"}, {}},
      {{"foo<2"}, {"foo>=5"}, {}},
      {{"Foo_Bar>=1"}, {"foo.bar>=1"}, {}},
      {{"foo[a,b]"}, {"foo[a]"}, {"foo[a,b]"}},
      {{"foo[a]>=2"}, {"foo>=3", "foo[a]>=2"}, {}},
      {{"foo; sys_platform == 'linux'"}, {"foo"}, {}},
      {{"foo"}, {"foo; sys_platform == 'linux'"}, {"foo"}},
  };
  for (const auto& c : cases) {
    // Every case uses ">=3.11", and the streamed text names the failing case.
    EXPECT_EQ(requirements_not_satisfied_by(c.expected, c.actual, ">=3.11"), normal(c.uncovered))
        << ::testing::PrintToString(c.expected) << " against "
        << ::testing::PrintToString(c.actual);
  }
}

TEST(Coverage, MarkersAreTestedAtTheLowestPython) {
  Texts expected{"foo; python_version >= '3.12'"};
  Texts actual{"foo; python_version >= '3.13'"};
  EXPECT_TRUE(requirements_not_satisfied_by(expected, actual, ">=3.11").empty());
  // With ">=3.11" neither marker holds at 3.11, so nothing is uncovered; with ">=3.12" the
  // expected marker holds and the actual one does not, so one is.
  EXPECT_EQ(requirements_not_satisfied_by(expected, actual, ">=3.12").size(), 1u);
}

TEST(Coverage, FailuresLeaveAtOnce) {
  // The unparseable "!!" throws even though no actual requirement named foo precedes it.
  EXPECT_THROW(requirements_not_satisfied_by({"foo"}, {"bar", "!!"}, ">=3.11"),
               pep::InvalidRequirement);
  // "3.11" has no operator, so building environments for the differing markers throws
  // InvalidSpecifier.
  EXPECT_THROW(requirements_not_satisfied_by({"foo"}, {"foo; os_name == 'x'"}, "3.11"),
               pep::InvalidSpecifier);
  // Equal markers never need the environments.
  EXPECT_TRUE(
      requirements_not_satisfied_by({"foo; os_name == 'x'"}, {"foo; os_name == 'x'"}, "3.11")
          .empty());
}

TEST(Coverage, Environments) {
  auto environments = generate_marker_environments(">=3.11.4,<4");
  ASSERT_EQ(environments.size(), 3u);
  // Each environment is a list of name and value pairs in this order, so index 1 below is the
  // second pair.
  EXPECT_EQ(environments[2], (pep::Environment{{"python_version", "3.11.4"},
                                               {"python_full_version", "3.11.4.0"},
                                               {"sys_platform", "win32"},
                                               {"platform_system", "Win32"}}));
  EXPECT_EQ(generate_marker_environments("==3.11")[0][1].second, "==3.11.0");
}

TEST(Coverage, MinVersion) {
  auto min = [](std::string_view spec) { return get_min_version(pep::SpecifierSet::parse(spec)); };
  // "==3.9" is lower than ">=3.10", so 3.9 wins.
  EXPECT_EQ(min(">=3.10,==3.9"), "3.9");
  EXPECT_EQ(min(">=3.09"), "3.9");
  EXPECT_EQ(min(">=3.8.0,>=3.8"), "3.8.0");
  // Only ">=" and "==" clauses count, so "<", "~=" and ">" leave no result.
  EXPECT_EQ(min("<4,~=3.10,>3.9"), std::nullopt);
  // The wildcard version of a "!=" clause still throws InvalidVersion.
  EXPECT_THROW(min(">=3.11,!=3.12.*"), pep::InvalidVersion);
}

TEST(Coverage, SpecifierCovers) {
  auto covers = [](std::string_view exp, std::string_view act) {
    return specifier_covers(pep::SpecifierSet::parse(exp), pep::SpecifierSet::parse(act));
  };
  // An empty expected set covers anything, while an empty actual set covers no bound.
  EXPECT_TRUE(covers("", "<1"));
  EXPECT_FALSE(covers(">=1", ""));
  EXPECT_TRUE(covers("==1.0,==2.0", ">=1.5,==1.0"));
  EXPECT_FALSE(covers("==1.0", "==1.0.0"));
  EXPECT_TRUE(covers("==1.0", ">=1.0.0"));
  // A wildcard version throws here as it does in `get_min_version`.
  EXPECT_THROW(covers("==1.*", ">=1"), pep::InvalidVersion);
}

}  // namespace
}  // namespace tolve
