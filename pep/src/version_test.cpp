/*
 * Tests for pep::Version, all driven through Version::parse or try_parse: each spelling must
 * normalise to one canonical str(), malformed text must throw InvalidVersion holding the input and
 * a Python-style quoted message, and parsed versions must order, compare and hash consistently.
 * The last test reads the parts back through the accessors. Every loop streams the input text
 * after its expectation, so a failure names the spelling that caused it.
 */
#include "pep/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pep/errors.h"

namespace pep {
namespace {

// An input text and its expected counterpart. The second field is the normalised str() here, the
// exact error message in ErrorMessageQuotesLikePython, and an equal spelling in
// EqualVersionsHashAlike.
struct NormalForm {
  const char* text;
  const char* normalised;
};

TEST(VersionTest, NormalisesEverySpelling) {
  const NormalForm cases[] = {
      {"3.09", "3.9"},
      {"1.0RC1", "1.0rc1"},
      {"v1.0", "1.0"},
      {"V1.0", "1.0"},
      {"  1.0\t\n", "1.0"},
      {"\xc2\xa0"
       "1.0\xe3\x80\x80",
       "1.0"},  // no-break and ideographic spaces
      {"0!1.0", "1.0"},
      {"007!1.0", "7!1.0"},
      {"1.0alpha1", "1.0a1"},
      {"1.0-beta.2", "1.0b2"},
      {"1.0c1", "1.0rc1"},
      {"1.0pre1", "1.0rc1"},
      {"1.0preview1", "1.0rc1"},
      {"1.0a", "1.0a0"},
      {"1.0a.", "1.0a0"},
      {"1.0-1", "1.0.post1"},
      {"1.0.post", "1.0.post0"},
      {"1.0.post.", "1.0.post0"},
      {"1.0rev3", "1.0.post3"},
      {"1.0_r3", "1.0.post3"},
      {"1.0-dev", "1.0.dev0"},
      {"1.0dev_2", "1.0.dev2"},
      {"1.0a1-1", "1.0a1.post1"},
      {"1.0a-post1", "1.0a0.post1"},
      {"1.0.post1.dev2", "1.0.post1.dev2"},
      {"1.0+Ubuntu-007_x", "1.0+ubuntu.7.x"},
      {"1!2.3.4a5.post6.dev7+local.8", "1!2.3.4a5.post6.dev7+local.8"},
      {"123456789012345678901234567890.0", "123456789012345678901234567890.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Version::parse(c.text).str(), c.normalised) << c.text;
  }
}

// The limit applies to the normalised text, not the input: the loop grows "1.1.1…" by two
// characters from an odd length, so it stops at exactly 65535, ending in "1".
TEST(VersionTest, TakesNormalisedTextsUpTo64KiB) {
  std::string longest = "1";
  while (longest.size() < 65535) longest += ".1";
  longest.resize(65535);
  // The input is 65537 characters, but the zero epoch is dropped, so the output is exactly the
  // 65535-character limit.
  EXPECT_EQ(Version::parse("0!" + longest).str(), longest);
  // Index 65532 is a "1", and "a01" normalises to "a1", giving 65533 + 2 = 65535 characters from a
  // 65536-character input.
  EXPECT_EQ(Version::parse(longest.substr(0, 65533) + "a01").str(),
            longest.substr(0, 65533) + "a1");
  // Extending the last component to "11" makes the normalised text 65536 characters, one past the
  // limit.
  EXPECT_FALSE(Version::try_parse(longest + "1"));
  EXPECT_FALSE(Version::try_parse(longest + "a1"));
}

TEST(VersionTest, RejectsMalformedTextNamingIt) {
  const char* cases[] = {"",
                         " ",
                         "1.",
                         ".1",
                         "1..2",
                         "1.0foo",
                         "v",
                         "1!",
                         "!1",
                         "1.0+",
                         "1.0+a..b",
                         "1.0+a_",
                         "1 .0",
                         "1.0-",
                         "1.0a1.2",
                         "1.0prev",
                         "1.0re",
                         "1.0.dev1.post1",
                         "1.0\xe2\x80\x8b",  // zero-width space is not white space
                         "\xef\xbc\x91"};    // a full-width digit
  // Each case must throw InvalidVersion whose text is the input unchanged; reaching ADD_FAILURE
  // means parse returned normally.
  for (const char* text : cases) {
    try {
      Version::parse(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const InvalidVersion& e) {
      EXPECT_EQ(e.text, text);
      EXPECT_NE(std::string(e.what()).find("Invalid version: '"), std::string::npos);
    }
  }
}

// Quoting follows Python's repr: single quotes by default, double quotes when the text holds a
// single quote, and tab and backslash written as escapes.
TEST(VersionTest, ErrorMessageQuotesLikePython) {
  const NormalForm cases[] = {
      {"1.0foo", "Invalid version: '1.0foo'"},
      {"it's", "Invalid version: \"it's\""},
      {"a\tb\\", "Invalid version: 'a\\tb\\\\'"},
  };
  for (const auto& c : cases) {
    try {
      Version::parse(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const InvalidVersion& e) {
      EXPECT_STREQ(e.what(), c.normalised);
    }
  }
}

// Across the list, dev comes before pre, pre before the release, the release before local, and
// local before post. A numeric local segment outranks an alphabetic one ("+abc.7" < "+5").
// 99999999999999999999 exceeds 2^64, so release numbers are compared beyond fixed width. Any epoch
// of 1 outranks epoch 0.
TEST(VersionTest, OrdersByTheStandard) {
  // Each version is strictly below the next.
  const std::vector<std::string> ascending = {"0.dev0",
                                              "1.0.dev456",
                                              "1.0a1",
                                              "1.0a2.dev456",
                                              "1.0a12.dev456",
                                              "1.0a12",
                                              "1.0b1.dev456",
                                              "1.0b2",
                                              "1.0b2.post345.dev456",
                                              "1.0b2.post345",
                                              "1.0rc1.dev456",
                                              "1.0rc1",
                                              "1.0",
                                              "1.0+abc.5",
                                              "1.0+abc.7",
                                              "1.0+5",
                                              "1.0+5.a",
                                              "1.0.post456.dev34",
                                              "1.0.post456",
                                              "1.0.1",
                                              "1.1.dev1",
                                              "9.0",
                                              "10.0",
                                              "99999999999999999999.0",
                                              "100000000000000000000.0",
                                              "1!0.1"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto a = Version::parse(ascending[i]);
    auto b = Version::parse(ascending[i + 1]);
    EXPECT_LT(a, b) << ascending[i] << " < " << ascending[i + 1];
    // operator> is checked on its own rather than assumed from operator<.
    EXPECT_GT(b, a) << ascending[i + 1] << " > " << ascending[i];
  }
}

// Trailing zero components, leading zeros, local case and zero-padded numeric local segments all
// compare equal, and equal versions must share a hash.
TEST(VersionTest, EqualVersionsHashAlike) {
  const NormalForm cases[] = {
      {"1.0", "1"}, {"1.0.0", "1.0"}, {"01.02", "1.2"}, {"1.0+AbC", "1+abc"}, {"1.0+007", "1+7"}};
  for (const auto& c : cases) {
    auto a = Version::parse(c.text);
    auto b = Version::parse(c.normalised);
    EXPECT_EQ(a, b) << c.text;
    EXPECT_EQ(a.hash(), b.hash()) << c.text;
  }
  // A local label takes part in equality, so it is not dropped like trailing zeros.
  EXPECT_NE(Version::parse("1.0+a"), Version::parse("1.0"));
}

TEST(VersionTest, AnswersItsParts) {
  // Accessors return normalised text: "02" reads back as "2" and "Ubuntu" as "ubuntu".
  auto v = Version::parse("2!1.02.3rc4.post5.dev6+Ubuntu.1");
  EXPECT_EQ(v.epoch(), "2");
  EXPECT_EQ(v.release(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(v.release_text(), "1.2.3");
  ASSERT_TRUE(v.pre());
  EXPECT_EQ(v.pre()->kind, Version::PreKind::kCandidate);
  EXPECT_EQ(v.pre()->number, "4");
  EXPECT_EQ(v.post(), "5");
  EXPECT_EQ(v.dev(), "6");
  EXPECT_EQ(v.local_label(), "ubuntu.1");
  EXPECT_EQ(v.base_version(), "2!1.2.3");
  EXPECT_EQ(v.public_version().str(), "2!1.2.3rc4.post5.dev6");
  EXPECT_TRUE(v.is_prerelease());
  EXPECT_TRUE(v.is_postrelease());
  EXPECT_TRUE(v.is_local());

  auto plain = Version::parse("1.0.post1");
  EXPECT_FALSE(plain.is_prerelease());
  EXPECT_FALSE(plain.is_devrelease());
  EXPECT_FALSE(plain.is_local());
  // A version with no local part yields an empty local_label, not an empty string.
  EXPECT_FALSE(plain.local_label());
  // A dev release alone counts as a prerelease.
  EXPECT_TRUE(Version::parse("1.0.dev1").is_prerelease());
}

}  // namespace
}  // namespace pep
