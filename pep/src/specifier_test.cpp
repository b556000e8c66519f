/*
 * Checks Specifier and SpecifierSet through their public calls. Parsing keeps an operator and its
 * version text as written, and a malformed clause raises InvalidSpecifier carrying the rejected
 * text. Equality follows canonical clauses, and containment is judged from one shared table. Each
 * containment row is tried on a version text, on a parsed Version where that applies, and on a
 * one-clause set, so the three paths must agree. Further tests pin down how a configured
 * pre-release policy, the clause's own pre-release hint and the call's argument combine.
 */
#include "pep/specifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pep/errors.h"

namespace pep {
namespace {

// Blanks around and between operator and version are dropped, but the version text itself is kept
// unnormalised (case, the "V" prefix, "+Local"), so str() is exactly the operator followed by the
// version.
TEST(SpecifierTest, KeepsOperatorAndVersionAsWritten) {
  struct Case {
    const char* text;
    const char* op;
    const char* version;
  };
  const Case cases[] = {
      {">=3.11", ">=", "3.11"},
      {"  ==  3.12.*  ", "==", "3.12.*"},
      {"~=V1.4.5", "~=", "V1.4.5"},
      {"!=1.0+Local", "!=", "1.0+Local"},
      {"<1.0.POST1", "<", "1.0.POST1"},
      {">1!2", ">", "1!2"},
      // Blanks may stand between the arbitrary-equality operator and its text.
      {"=== =1", "===", "=1"},
  };
  for (const auto& c : cases) {
    auto s = Specifier::parse(c.text);
    EXPECT_EQ(s.op(), c.op) << c.text;
    EXPECT_EQ(s.version(), c.version) << c.text;
    EXPECT_EQ(s.str(), std::string(c.op) + c.version) << c.text;
  }
}

// Every text here must throw, and the exception's text must be the whole input, since a lone
// clause is its own offending clause. Among the cases: ~= needs at least two release parts, ".*"
// follows only a plain release under == or !=, a local label is refused under ~= and ordered
// operators, and === text may not hold a blank, ';' or ')'.
TEST(SpecifierTest, RejectsMalformedClausesNamingThem) {
  const char* cases[] = {"",
                         "3.11",
                         "=3.11",
                         "=>3.11",
                         ">= 3.11 .0",
                         "~=3",
                         "~=3.*",
                         "~=1.0+abc",
                         ">=1.0+abc",
                         "<1.*",
                         "==1.0a1.*",
                         "==1.*.*",
                         "==.*",
                         "== 1.0 .*",
                         "===foo bar",
                         "===foo;",
                         "===a)",
                         ">=",
                         "<==1.0",
                         "!==1",
                         ">=1.0foo",
                         "==1.0+",
                         "~=1.0.po\xc5\xbft1"};
  for (const char* text : cases) {
    try {
      Specifier::parse(text);
      // Reached only when parse returns instead of throwing.
      ADD_FAILURE() << "accepted " << text;
    } catch (const InvalidSpecifier& e) {
      EXPECT_EQ(e.text, text);
    }
  }
}

// === followed by nothing, by blanks only, or by a ';' is refused; compare "=== =1" above, where
// the text after the blank is kept.
TEST(SpecifierTest, ArbitraryEqualityNeedsAText) {
  for (const char* text : {"===", "=== ", "===\t", "=== ;"}) {
    EXPECT_THROW(Specifier::parse(text), InvalidSpecifier) << text;
  }
}

// Equality goes by canonical form, so ">= 1.0.0" equals ">=1", yet === texts differing only in
// case are unequal here even though containment ignores case. Sets compare as collections of such
// clauses: order and repeats don't matter, an extra clause does.
TEST(SpecifierTest, EqualWhenTheCanonicalClausesAre) {
  EXPECT_EQ(Specifier::parse(">=1"), Specifier::parse(">= 1.0.0"));
  EXPECT_FALSE(Specifier::parse(">=1") == Specifier::parse(">1"));
  EXPECT_FALSE(Specifier::parse("===a") == Specifier::parse("===A"));
  EXPECT_EQ(SpecifierSet::parse(">=1,<2"), SpecifierSet::parse("<2.0, >=1.0,>=1"));
  EXPECT_FALSE(SpecifierSet::parse(">=1") == SpecifierSet::parse(">=1,<2"));
}

// One containment row; an empty prereleases means the call passes no policy, so the clause
// decides.
struct Containment {
  const char* spec;
  const char* version;
  std::optional<bool> prereleases;
  bool contained;
};

const Containment kContainment[] = {
    // Exact and prefix matching; local versions match a clause without one.
    {"==1.0", "1.0.0", {}, true},
    {"==1.0", "1.0+local", {}, true},
    {"==1.0+local", "1.0", {}, false},
    {"==1.0+local", "1.0+LOCAL", {}, true},
    {"==1.0.*", "1.0.5", {}, true},
    {"==1.0.*", "1", {}, true},
    {"==1.0.*", "1.0a1", {}, true},
    {"==1.0.*", "1.1", {}, false},
    {"==1.*", "1!1.0", {}, false},
    {"!=1.0.*", "1.0.post1", {}, false},
    {"!=1.0.*", "1.1", {}, true},
    {"!=1.0", "1.0+local", {}, false},
    // Compatible release: at or above, same prefix.
    {"~=2.2", "2.5", {}, true},
    {"~=2.2", "3.0", {}, false},
    {"~=2.2", "2.1", {}, false},
    {"~=2.2.0", "2.3", {}, false},
    {"~=2.2.post3", "2.2.post4", {}, true},
    {"~=1!2.2", "1!2.9", {}, true},
    {"~=v2.2", "2.5", {}, true},
    // Ordered comparisons ignore local segments of the candidate.
    {"<=1.0", "1.0+local", {}, true},
    {">=1.0", "1.0+local", {}, true},
    {">=1.0", "0.9", {}, false},
    // "<V" excludes pre-releases of V; ">V" excludes post-releases and local
    // versions of V.
    {"<1.0", "1.0rc1", {}, false},
    {"<1.0", "0.9rc1", {}, true},
    {"<1.0", "1.0.dev0", {}, false},
    {"<1.0rc1", "1.0a1", {}, true},
    {"<1.0.post1", "1.0.post1.dev0", {}, false},
    {">1.0", "1.0.post1", {}, false},
    {">1.0", "1.0+local", {}, false},
    {">1.0", "1.0.1", {}, true},
    {">1.0.post1", "1.0.post2", {}, true},
    {">1.0a1", "1.0a1.post1", {}, false},
    {">1.0a1", "1.0a2+local", {}, true},
    {">1.0.dev1", "1.0.post1", {}, true},
    {">1.0a1", "1.0.post1", true, true},  // a post-release of 1.0, not of 1.0a1
    // Pre-releases match unless refused.
    {">=1.0", "2.0a1", {}, true},
    {">=1.0", "2.0a1", false, false},
    {">=1.0", "2.0a1", true, true},
    {">=1.0", "2.0", false, true},
    // Arbitrary equality compares texts, ignoring case.
    {"===foobar", "FooBar", {}, true},
    {"===1.0", "1.0.0", {}, false},
    {"==1.0", "foobar", {}, false},
    // Numbers beyond every machine integer.
    {">=100000000000000000000", "99999999999999999999", {}, false},
    {"<100000000000000000000", "99999999999999999999", {}, true},
};

// A row's version is tried as text, as a parsed Version and against a one-clause set, and all must
// give the row's answer.
TEST(SpecifierTest, ContainsByTheStandard) {
  for (const auto& c : kContainment) {
    auto s = Specifier::parse(c.spec);
    EXPECT_EQ(s.contains(std::string_view(c.version), c.prereleases), c.contained)
        << c.spec << " contains " << c.version;
    // Skipped when the text is no valid version, and for ===, whose match depends on the text
    // given rather than on the normal form.
    if (auto v = Version::try_parse(c.version); v && s.op() != "===") {
      EXPECT_EQ(s.contains(*v, c.prereleases), c.contained) << c.spec << " contains " << c.version;
    }
    EXPECT_EQ(SpecifierSet::parse(c.spec).contains(std::string_view(c.version), c.prereleases),
              c.contained)
        << "set " << c.spec << " contains " << c.version;
  }
}

// The policy a clause or set was given decides where a call gives none.
TEST(SpecifierTest, ConfiguredPreReleasePolicyHoldsUnlessTheCallGivesOne) {
  // Each configured policy in turn: none, refuse, admit.
  for (std::optional<bool> configured : {std::optional<bool>(), std::optional<bool>(false),
                                         std::optional<bool>(true)}) {
    auto clause = Specifier::parse(">=1");
    auto set = SpecifierSet::parse(">=1,<3");
    clause.set_prereleases(configured);
    set.set_prereleases(configured);
    // nullopt != false holds, so only a configured false expects 2.0a1 to be left out: none gives
    // true, false gives false, true gives true.
    bool expected = configured != false;
    EXPECT_EQ(clause.contains("2.0a1"), expected);
    EXPECT_EQ(clause.contains(Version::parse("2.0a1")), expected);
    EXPECT_EQ(set.contains("2.0a1"), expected);
    EXPECT_EQ(set.contains(Version::parse("2.0a1")), expected);
    // A policy passed in the call overrides the configured one either way, and a final release
    // passes under any policy.
    EXPECT_TRUE(clause.contains("2.0a1", true) && set.contains("2.0a1", true));
    EXPECT_FALSE(clause.contains("2.0a1", false) || set.contains("2.0a1", false));
    EXPECT_TRUE(clause.contains("2.0") && set.contains("2.0"));
    // The configured policy plays no part in equality.
    EXPECT_EQ(clause, Specifier::parse(">=1"));
    EXPECT_EQ(set, SpecifierSet::parse(">=1,<3"));
  }
}

// prereleases() reports the clause's own hint, as these cases fix it: true when the clause's
// version is a pre-release under >=, ~=, === or <, false for != and for plain versions, nullopt
// for === text that is no version. A configured value then replaces the hint.
TEST(SpecifierTest, AdmitsPreReleasesAsPackagingTells) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {">=1", false}, {">=1.0a1", true}, {"~=1.0.dev1", true}, {"!=1.0a1", false},
      {"==1.*", false}, {"===1.0a1", true}, {"===1.0", false}, {"===a1", std::nullopt},
      {"<1.0rc1", true},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Specifier::parse(text).prereleases(), expected) << text;
  }
  auto clause = Specifier::parse(">=1.0a1");
  clause.set_prereleases(false);
  EXPECT_EQ(clause.prereleases(), false);
  EXPECT_EQ(clause.configured_prereleases(), false);
}

// A set reports true when one of its clauses does and nullopt otherwise, even where a lone ">=1"
// would report false; a configured value overrides either.
TEST(SpecifierSetTest, AdmitsPreReleasesWhenAClauseDoes) {
  EXPECT_EQ(SpecifierSet::parse("").prereleases(), std::nullopt);
  EXPECT_EQ(SpecifierSet::parse(">=1,!=2").prereleases(), std::nullopt);
  EXPECT_EQ(SpecifierSet::parse(">=1,<2.0b1").prereleases(), true);
  auto set = SpecifierSet::parse(">=1,<2.0b1");
  set.set_prereleases(false);
  EXPECT_EQ(set.prereleases(), false);
}

TEST(SpecifierSetTest, KeepsClausesInWrittenOrder) {
  // Empty pieces between or after commas are skipped, and clauses() keeps the written order.
  auto set = SpecifierSet::parse(" >=3.9 ,, <4 , !=3.10.* ,");
  ASSERT_EQ(set.clauses().size(), 3u);
  EXPECT_EQ(set.clauses()[0].str(), ">=3.9");
  EXPECT_EQ(set.clauses()[1].str(), "<4");
  EXPECT_EQ(set.clauses()[2].str(), "!=3.10.*");
  EXPECT_TRUE(SpecifierSet::parse("").empty());
  EXPECT_TRUE(SpecifierSet::parse(" , ").empty());
}

// str() sorts the clause texts bytewise and writes clauses that compare equal only once: '!' sorts
// before '>' and '<' before '=', so "==1.0,==1.0.0,<5" becomes "<5,==1.0". The two ~= clauses
// differ in precision, so both remain.
TEST(SpecifierSetTest, WritesClausesSortedOnceEach) {
  const std::pair<const char*, const char*> cases[] = {
      {">=1.0,!=1.5", "!=1.5,>=1.0"},
      {"==1.0,==1.0.0,<5", "<5,==1.0"},
      {"~=1.0,~=1.0.0", "~=1.0,~=1.0.0"},
      {"", ""},
  };
  for (const auto& [text, written] : cases) {
    EXPECT_EQ(SpecifierSet::parse(text).str(), written) << text;
  }
}

// A set contains a version only when each clause does. 4.0rc1 fails <4 because a pre-release of
// the bound itself is excluded, while 3.12rc1 passes until the call refuses pre-releases.
TEST(SpecifierSetTest, ContainsWhenEveryClauseDoes) {
  auto set = SpecifierSet::parse(">=3.9,<4,!=3.10.*");
  EXPECT_TRUE(set.contains("3.9"));
  EXPECT_TRUE(set.contains("3.11.2"));
  EXPECT_FALSE(set.contains("3.10.1"));
  EXPECT_FALSE(set.contains("4.0"));
  EXPECT_FALSE(set.contains("4.0rc1"));
  EXPECT_TRUE(set.contains("3.12rc1"));
  EXPECT_FALSE(set.contains("3.12rc1", false));
  EXPECT_FALSE(set.contains("not a version"));
}

// With no clause, only the pre-release policy is checked, so even a text that is no version is
// contained.
TEST(SpecifierSetTest, EmptySetHoldsEverythingButRefusedPreReleases) {
  auto set = SpecifierSet::parse("");
  EXPECT_TRUE(set.contains("1.0"));
  EXPECT_TRUE(set.contains("1.0a1"));
  EXPECT_FALSE(set.contains("1.0a1", false));
  EXPECT_TRUE(set.contains("anything at all"));
}

TEST(SpecifierSetTest, ArbitraryEqualityComparesTheTextGiven) {
  // The === clause compares the text it is given, so "1.0.0" and "v1.0" as texts fail, while >=0.5
  // must still hold.
  auto set = SpecifierSet::parse("===1.0,>=0.5");
  EXPECT_TRUE(set.contains("1.0"));
  EXPECT_FALSE(set.contains("1.0.0"));
  EXPECT_TRUE(set.contains(Version::parse("v1.0")));  // a Version compares by its normal form
  EXPECT_FALSE(set.contains("v1.0"));
  EXPECT_TRUE(SpecifierSet::parse("===foo,===FOO").contains("Foo"));
}

// The rejected clause is named without its surrounding blanks, and what() quotes it.
TEST(SpecifierSetTest, NamesTheClauseItRejects) {
  try {
    SpecifierSet::parse(">=1.0,  foo  ,<2");
    ADD_FAILURE() << "accepted";
  } catch (const InvalidSpecifier& e) {
    EXPECT_EQ(e.text, "foo");
    EXPECT_STREQ(e.what(), "Invalid specifier: 'foo'");
  }
}

}  // namespace
}  // namespace pep
