/*
 * Table-driven tests for Requirement::parse. Each accepted text is checked part by part and
 * against its printed form. Each refused text is checked against the exact message, which repeats
 * the text indented four spaces and marks a span under it with "~" and a final "^". Further tests
 * cover equality under name and extra folding, round-tripping of clauses holding stray bytes, and
 * the helpers canonicalize_name, is_canonical_ascii_name and is_valid_name.
 */
#include "pep/requirement.h"

#include <gtest/gtest.h>

#include "pep/errors.h"

namespace pep {
namespace {

// One accepted text and what it should yield. The specifier and marker are given as their str()
// forms, str is the whole printed requirement, and url and marker are empty when absent.
struct Parsed {
  const char* text;
  const char* name;
  std::set<std::string> extras;
  const char* specifier;
  std::optional<std::string> url;
  std::optional<std::string> marker;
  const char* str;
};

// Found by gtest when it prints a parameter, so a failing row is named by its input text.
void PrintTo(const Parsed& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.text));
}

// Each Parsed row of the table below runs the test once.
class RequirementParse : public testing::TestWithParam<Parsed> {};

TEST_P(RequirementParse, YieldsPartsAndTextForm) {
  const Parsed& p = GetParam();
  // A refused text throws here, and gtest reports the uncaught exception as a failure.
  Requirement r = Requirement::parse(p.text);
  EXPECT_EQ(r.name, p.name);
  EXPECT_EQ(r.extras, p.extras);
  EXPECT_EQ(r.specifier.str(), p.specifier);
  EXPECT_EQ(r.url, p.url);
  // The marker is compared in printed form, where quotes become double and extra values are
  // normalized: "Test_X" prints as "test-x".
  EXPECT_EQ(r.marker ? std::optional(r.marker->str()) : std::nullopt, p.marker);
  // The printed form drops blanks, sorts the clauses, and writes blanks around "@" and after ";".
  EXPECT_EQ(r.str(), p.str);
}

// Shared empty value for the url and marker columns.
const std::optional<std::string> kNone;

// Printed clauses come out sorted by text, so ">= 1.0, <2" prints as "<2,>=1.0", and blanks inside
// clauses and around commas are gone.
INSTANTIATE_TEST_SUITE_P(
    Table, RequirementParse,
    testing::Values(
        Parsed{"requests", "requests", {}, "", kNone, kNone, "requests"},
        Parsed{"  Foo_Bar.baz  ", "Foo_Bar.baz", {}, "", kNone, kNone, "Foo_Bar.baz"},
        Parsed{"foo_", "foo_", {}, "", kNone, kNone, "foo_"},
        Parsed{"foo[Bar, baz ]", "foo", {"Bar", "baz"}, "", kNone, kNone, "foo[Bar,baz]"},
        Parsed{"foo[]", "foo", {}, "", kNone, kNone, "foo"},
        Parsed{"foo >= 1.0, <2", "foo", {}, "<2,>=1.0", kNone, kNone, "foo<2,>=1.0"},
        Parsed{"foo (>=1.0 , <2)", "foo", {}, "<2,>=1.0", kNone, kNone, "foo<2,>=1.0"},
        Parsed{"foo>=1,", "foo", {}, ">=1", kNone, kNone, "foo>=1"},
        Parsed{"foo==1.0.*", "foo", {}, "==1.0.*", kNone, kNone, "foo==1.0.*"},
        Parsed{"foo!=1.0+local.7", "foo", {}, "!=1.0+local.7", kNone, kNone, "foo!=1.0+local.7"},
        Parsed{"foo~=1.4.5a4", "foo", {}, "~=1.4.5a4", kNone, kNone, "foo~=1.4.5a4"},
        Parsed{"foo===weird", "foo", {}, "===weird", kNone, kNone, "foo===weird"},
        // Lists the set parser reads whole: an arbitrary-equality clause ends
        // at the comma that another clause follows.
        Parsed{"foo===a, >=1", "foo", {}, "===a,>=1", kNone, kNone, "foo===a,>=1"},
        Parsed{"foo (===a,>= 1 )", "foo", {}, "===a,>=1", kNone, kNone, "foo===a,>=1"},
        Parsed{"foo===a\t,\t>=1\t;os_name=='a'",
               "foo",
               {},
               "===a,>=1",
               kNone,
               "os_name == \"a\"",
               "foo===a,>=1; os_name == \"a\""},
        // Otherwise clause by clause: here "===" takes both commas.
        Parsed{"foo ===a,,>=1", "foo", {}, "===a,>=1", kNone, kNone, "foo===a,>=1"},
        Parsed{"foo>=1.0rc1.post2.dev3",
               "foo",
               {},
               ">=1.0rc1.post2.dev3",
               kNone,
               kNone,
               "foo>=1.0rc1.post2.dev3"},
        Parsed{"foo ; python_version >= '3.8'",
               "foo",
               {},
               "",
               kNone,
               "python_version >= \"3.8\"",
               "foo; python_version >= \"3.8\""},
        Parsed{"foo[a]>=1; os_name == 'nt' and extra == 'Test_X'",
               "foo",
               {"a"},
               ">=1",
               kNone,
               "os_name == \"nt\" and extra == \"test-x\"",
               "foo[a]>=1; os_name == \"nt\" and extra == \"test-x\""},
        Parsed{"foo @ https://example.com/a.whl",
               "foo",
               {},
               "",
               "https://example.com/a.whl",
               kNone,
               "foo @ https://example.com/a.whl"},
        Parsed{"foo @ file:///x ; sys_platform == 'linux'",
               "foo",
               {},
               "",
               "file:///x",
               "sys_platform == \"linux\"",
               "foo @ file:///x ; sys_platform == \"linux\""},
        Parsed{"foo@git+https://g/x.git@v1",
               "foo",
               {},
               "",
               "git+https://g/x.git@v1",
               kNone,
               "foo @ git+https://g/x.git@v1"},
        // A URL runs to the next blank, so a semicolon right after it is its own.
        Parsed{"foo @ u;x", "foo", {}, "", "u;x", kNone, "foo @ u;x"},
        Parsed{"foo @ file:///x ", "foo", {}, "", "file:///x", kNone, "foo @ file:///x"}));

// One refused text and the complete message expected from it.
struct Rejected {
  const char* text;
  const char* message;
};

void PrintTo(const Rejected& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.text));
}

class RequirementReject : public testing::TestWithParam<Rejected> {};

// Only InvalidRequirement is caught; any other exception escapes and fails the test.
TEST_P(RequirementReject, ThrowsWithTheTextMarked) {
  try {
    Requirement::parse(GetParam().text);
    FAIL() << "accepted " << GetParam().text;
  } catch (const InvalidRequirement& e) {
    // The message must match exactly, marker line included.
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Each marker line is indented four spaces, then "~" runs from the span start and "^" sits at its
// end. "foo>=1.0+abc" spans columns 3 to 8, giving five tildes under ">=1.0" and the caret under
// "+"; an empty span shows the caret alone.
INSTANTIATE_TEST_SUITE_P(
    Table, RequirementReject,
    testing::Values(
        Rejected{"", "Expected package name at the start of dependency specifier\n    \n    ^"},
        Rejected{"-foo",
                 "Expected package name at the start of dependency specifier\n    -foo\n    ^"},
        Rejected{
            "foo\xc3\xa9",
            "Expected package name at the start of dependency specifier\n    foo\xc3\xa9\n    ^"},
        Rejected{"foo[a b]", "Expected comma between extra names\n    foo[a b]\n          ^"},
        Rejected{"foo[a,]", "Expected extra name after comma\n    foo[a,]\n          ^"},
        Rejected{
            "foo[a",
            "Expected matching RIGHT_BRACKET for LEFT_BRACKET, after extras\n    foo[a\n       "
            "~~^"},
        Rejected{"foo>=1.0+abc",
                 "Local version label can only be used with `==` or `!=` operators\n    "
                 "foo>=1.0+abc\n       ~~~~~^"},
        Rejected{"foo>=1.*",
                 ".* suffix can only be used with `==` or `!=` operators\n    foo>=1.*\n       "
                 "~~~~^"},
        Rejected{"foo==1.0a1.*",
                 ".* suffix cannot be used with pre-release, post-release, dev or local "
                 "versions\n    foo==1.0a1.*\n       ~~~~~~~~^"},
        Rejected{"foo<0!",
                 "Expected semicolon (after name with no version specifier) or end\n    foo<0!\n "
                 "      ^"},
        Rejected{"foo===",
                 "Expected semicolon (after name with no version specifier) or end\n    foo===\n "
                 "      ^"},
        // A line break ends the text only where the text ends.
        Rejected{"foo\n",
                 "Expected semicolon (after name with no version specifier) or end\n    foo\n\n "
                 "      ^"},
        Rejected{"foo>=1\n",
                 "Expected comma (within version specifier), semicolon (after version specifier) "
                 "or end\n    foo>=1\n\n       ~~~^"},
        Rejected{"foo (>=1",
                 "Expected matching RIGHT_PARENTHESIS for LEFT_PARENTHESIS, after version "
                 "specifier\n    foo (>=1\n        ~~~~^"},
        Rejected{"foo >=1 <2",
                 "Expected comma (within version specifier), semicolon (after version specifier) "
                 "or end\n    foo >=1 <2\n        ~~~~^"},
        Rejected{"foo ~= 1",
                 "Expected semicolon (after name with no version specifier) or end\n    foo ~= 1\n "
                 "       ^"},
        Rejected{"foo @", "Expected URL after @\n    foo @\n         ^"},
        // Any white space ends a URL, and only blanks may follow it.
        Rejected{"foo @ https://x/na\nme.whl",
                 "Expected whitespace after URL\n    foo @ https://x/na\nme.whl\n              "
                 "        ^"},
        Rejected{"foo @ u\r", "Expected whitespace after URL\n    foo @ u\r\n           ^"},
        Rejected{"foo @ u\n", "Expected whitespace after URL\n    foo @ u\n\n           ^"},
        Rejected{"foo @ u\xc2\xa0x",
                 "Expected whitespace after URL\n    foo @ u\xc2\xa0x\n           ^"},
        Rejected{"foo @ u x",
                 "Expected semicolon (after URL and whitespace) or end\n    foo @ u x\n          "
                 "~~^"},
        Rejected{"foo;", "Expected a marker variable or quoted string\n    foo;\n        ^"},
        Rejected{"foo; os_name notin 'a'",
                 "Expected marker operator, one of <=, <, !=, ==, >=, >, ~=, ===, in, not in\n    "
                 "foo; os_name notin 'a'\n                 ^"},
        Rejected{"foo; (os_name == 'a'",
                 "Expected matching RIGHT_PARENTHESIS for LEFT_PARENTHESIS, after marker "
                 "expression\n    foo; (os_name == 'a'\n         ~~~~~~~~~~~~~~~^"}));

// The whole-list reading fails because "2" has no operator, so the clauses are read one by one.
// The set's error is then re-raised with the clauses marked in the source.
TEST(RequirementReject, ClauseThatTheSetRejectsNamesTheRequirement) {
  // "===" takes commas into its version, which the set then splits apart.
  try {
    Requirement::parse("foo===1,2");
    FAIL();
  } catch (const InvalidRequirement& e) {
    // Only the source text must appear; the set's own wording is not checked.
    EXPECT_NE(std::string(e.what()).find("foo===1,2"), std::string::npos) << e.what();
  }
}

// Bytes that are not UTF-8 are no white space, whatever follows them.
TEST(RequirementParse, TextFormOfBrokenUtf8ReadsBack) {
  // str() sorts clauses by text, so the clause holding byte 0x01 prints before "===5". Parsing the
  // printed form must then give an equal requirement.
  Requirement r = Requirement::parse(std::string("k===5,===\x01\xe2\x80", 12));
  EXPECT_EQ(r.str(), std::string("k===\x01\xe2\x80,===5", 12));
  EXPECT_EQ(Requirement::parse(r.str()), r);
}

// Extras match after canonicalization, and the clauses ">=1.0" and ">=1" compare equal too.
TEST(RequirementEquality, NormalisesNamesAndExtras) {
  EXPECT_EQ(Requirement::parse("urllib3[secure]"), Requirement::parse("URLLib3[SECURE]"));
  EXPECT_EQ(Requirement::parse("foo[a_b,c]>=1.0"), Requirement::parse("foo[C,a.b]>=1"));
  EXPECT_FALSE(Requirement::parse("foo[a]") == Requirement::parse("foo[b]"));
  EXPECT_EQ(Requirement::parse("foo[A_b]").canonical_extras(), std::set<std::string>{"a-b"});
}

// Runs of ".", "-" and "_" fold to one "-" and letters go to lower case, while separators at
// either end stay, as "-A__" gives "-a-".
TEST(CanonicalizeName, FoldsCaseAndSeparatorRuns) {
  EXPECT_EQ(canonicalize_name("Foo_Bar"), "foo-bar");
  EXPECT_EQ(canonicalize_name("foo.-_bar"), "foo-bar");
  EXPECT_EQ(canonicalize_name("oslo.concurrency"), "oslo-concurrency");
  EXPECT_EQ(canonicalize_name("-A__"), "-a-");
  EXPECT_EQ(canonicalize_name(""), "");
  EXPECT_EQ(canonicalize_name("\xce\xa3\xce\x91\xce\xa3"), "\xcf\x83\xce\xb1\xcf\x82");  // ΣΑΣ
  EXPECT_EQ(canonicalize_name("\xc4\xb0_X"), "i\xcc\x87-x");                             // İ_X
  // Bytes that are no UTF-8, as a lone surrogate crosses from Python, stay as they are.
  EXPECT_EQ(canonicalize_name("\xc3\x89\xed\xb2\x80_\xff"), "\xc3\xa9\xed\xb2\x80-\xff");
}

// The fast path hands back a name it finds already canonical, so a name that
// still has a capital, a "_", a "." or a run of "-" must not pass as one.
TEST(CanonicalizeName, TellsANameAlreadyCanonical) {
  for (std::string_view name : {"foo-bar", "-a-", "x9", ""}) {
    EXPECT_TRUE(is_canonical_ascii_name(name)) << name;
  }
  // "foo--bar" and "a---" fail only on the repeated "-"; each of the others has a single offending
  // character.
  for (std::string_view name : {"foo--bar", "a---", "Foo", "foo_bar", "foo.bar"}) {
    EXPECT_FALSE(is_canonical_ascii_name(name)) << name;
  }
}

// Stricter than the requirement grammar, which reads "foo_" as a name.
TEST(ValidName, AcceptsLettersDigitsAndInnerSeparatorsOnly) {
  // Separators may repeat and mix inside a name, as in "a._-b", but may not start or end it.
  for (std::string_view name : {"a", "Z9", "my-demo", "A.b_c-1", "a--b", "a._-b"}) {
    EXPECT_TRUE(is_valid_name(name)) << name;
  }
  // Refused: empty, separators at either end, path-like or spaced names, a trailing line break, a
  // non-ASCII letter, an embedded NUL built with an explicit length, and a quote.
  for (std::string_view name : std::initializer_list<std::string_view>{
           "", "-a", "a-", "_a", "a_", ".a", "a.", "../escaped", "a/b", "bad name!", "a b",
        "demo\n", "caf\xc3\xa9", std::string_view("a\0b", 3), "a\"b"}) {
    EXPECT_FALSE(is_valid_name(name)) << testing::PrintToString(std::string(name));
  }
}

}  // namespace
}  // namespace pep
