/*
 * Tests Marker through its public calls: the text form it writes, the messages it rejects with,
 * equality, evaluation against an Environment, and the two evaluation errors. Most cases sit in
 * tables run by parameterised gtest suites. Each case type has a PrintTo that shows only the
 * marker text, so a failing case is named by its input. kLinux311 is shared by many suites; it has
 * no os_name, which the undefined-name cases depend on.
 */
#include "pep/marker.h"

#include <gtest/gtest.h>

#include "pep/errors.h"

namespace pep {
namespace {

// One case of the text-form table: `text` is parsed, and `str` is the exact string Marker::str
// must give back.
struct TextForm {
  const char* text;
  const char* str;
};

// gtest prints a parameter through this overload; only the input text is shown, not the expected
// form.
void PrintTo(const TextForm& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.text));
}

class MarkerTextForm : public testing::TestWithParam<TextForm> {};

// Two checks per case: the written form matches, and parsing that form gives an equal marker.
// Because operator== compares str(), the second check means str() is a fixed point of
// parse-then-write.
TEST_P(MarkerTextForm, NormalisesSpellingQuotesAndBlanks) {
  Marker marker = Marker::parse(GetParam().text);
  EXPECT_EQ(marker.str(), GetParam().str);
  EXPECT_EQ(Marker::parse(marker.str()), marker) << "the text form reads back as itself";
}

// Cases cover dotted and aliased variable spellings, blanks added around operators, single-term
// parentheses dropped, extra names canonicalised, and the quote chosen for each value. The
// expected strings use double quotes except where the value holds a double quote and no single
// quote.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkerTextForm,
    testing::Values(
        TextForm{"python_version>='3.8'", "python_version >= \"3.8\""},
        TextForm{"os.name=='nt'", "os_name == \"nt\""},
        TextForm{"python_implementation == 'CPython'",
                 "platform_python_implementation == \"CPython\""},
        TextForm{"platform.python_implementation=='x'", "platform_python_implementation == \"x\""},
        TextForm{"'3.8' < python_version", "\"3.8\" < python_version"},
        TextForm{"os_name=='a'and os_name=='b'", "os_name == \"a\" and os_name == \"b\""},
        TextForm{"(os_name == 'a' or os_name == 'b') and sys_platform != 'c'",
                 "(os_name == \"a\" or os_name == \"b\") and sys_platform != \"c\""},
        TextForm{"((os_name == 'a'))", "os_name == \"a\""},
        TextForm{"os_name == 'a' and (sys_platform == 'b')",
                 "os_name == \"a\" and sys_platform == \"b\""},
        TextForm{"os_name == 'a' and (sys_platform == 'b' and platform_system == 'c')",
                 "os_name == \"a\" and (sys_platform == \"b\" and platform_system == \"c\")"},
        // Doubled parentheses around a group keep one pair: without them the
        // "or" would bind the "and" that follows.
        TextForm{"((os_name == 'a' or os_name == 'b')) and os_name == 'c'",
                 "(os_name == \"a\" or os_name == \"b\") and os_name == \"c\""},
        TextForm{"extra == 'Foo.Bar'", "extra == \"foo-bar\""},
        TextForm{"'Foo.Bar' == extra", "\"foo-bar\" == extra"},
        TextForm{"(extra == 'Foo.Bar')", "extra == \"foo-bar\""},
        TextForm{"os_name == 'a' or (extra == 'Foo.Bar' and os_name == 'b')",
                 "os_name == \"a\" or (extra == \"foo-bar\" and os_name == \"b\")"},
        TextForm{"os_name not  in 'abc'", "os_name not in \"abc\""},
        TextForm{"os_name in \"a'b\"", "os_name in \"a'b\""},
        TextForm{"os_name == '\"'", "os_name == '\"'"},
        TextForm{"extras == 'X_y' and dependency_groups == 'y'",
                 "extras == \"X_y\" and dependency_groups == \"y\""},
        // A name looked for in a list of names is normalised, as extra names are.
        TextForm{"'X_y' in extras or 'A.b' not in dependency_groups",
                 "\"x-y\" in extras or \"a-b\" not in dependency_groups"},
        // A variable opposite "extra" stays a variable.
        TextForm{"extra == os_name", "extra == os_name"},
        TextForm{"python_version == extra", "python_version == extra"},
        // Values are written so that they read back as themselves.
        TextForm{"os_name=='\\x41\\t\\u00e9\\\\\\n'", "os_name == \"A\t\xc3\xa9\\\\\\n\""},
        TextForm{"os_name == '\"' or os_name == '\\x22\\x27'",
                 "os_name == '\"' or os_name == \"\\x22'\""},
        TextForm{"  os_name == 'a'  ", "os_name == \"a\""},
        TextForm{"implementation_name === 'cpython'", "implementation_name === \"cpython\""}));

// `message` is the whole what() of InvalidMarker: the scanner's message, a line with the source
// indented by four spaces, then a line of spaces, tildes over the reported span and a caret at its
// end.
struct Rejected {
  const char* text;
  const char* message;
};

void PrintTo(const Rejected& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.text));
}

class MarkerReject : public testing::TestWithParam<Rejected> {};

// Accepting the text fails the case, and the message must match to the last character.
TEST_P(MarkerReject, ThrowsWithTheTextMarked) {
  try {
    Marker::parse(GetParam().text);
    FAIL() << "accepted " << GetParam().text;
  } catch (const InvalidMarker& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Worked positions: for "os_name" the operator is missing at offset 7, so the caret line is 4 + 7
// spaces. For "(os_name == 'a'" the span runs from the opening parenthesis at 0 to the end at 15,
// giving 15 tildes. "os_namex" matches no variable because a word boundary must follow the
// spelling. "andos_name" is no keyword for the same reason. A newline is not a blank, so it is
// left over and printed inside the source line. In "'a\'" the scanner closes at the first matching
// quote, and only decoding rejects it.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkerReject,
    testing::Values(
        Rejected{"", "Expected a marker variable or quoted string\n    \n    ^"},
        Rejected{"os_name",
                 "Expected marker operator, one of <=, <, !=, ==, >=, >, ~=, ===, in, not in\n    "
                 "os_name\n           ^"},
        Rejected{"os_name == 'a' or",
                 "Expected a marker variable or quoted string\n    os_name == 'a' or\n             "
                 "        ^"},
        Rejected{"os_name == 'a' os_name",
                 "Expected end of marker expression\n    os_name == 'a' os_name\n               "
                 "    ^"},
        Rejected{"(os_name == 'a'",
                 "Expected matching RIGHT_PARENTHESIS for LEFT_PARENTHESIS, after marker "
                 "expression\n    (os_name == 'a'\n    ~~~~~~~~~~~~~~~^"},
        Rejected{"os_namex == 'a'",
                 "Expected a marker variable or quoted string\n    os_namex == 'a'\n    ^"},
        Rejected{"os_name == 'a",
                 "Expected a marker variable or quoted string\n    os_name == 'a\n            "
                 "   ^"},
        Rejected{"os_name not 'a'",
                 "Expected 'in' after 'not'\n    os_name not 'a'\n                ^"},
        Rejected{"os_name == 'a'\n",
                 "Expected end of marker expression\n    os_name == 'a'\n\n                  ^"},
        Rejected{"os_name == 'a' andos_name == 'b'",
                 "Expected end of marker expression\n    os_name == 'a' andos_name == 'b'\n      "
                 "             ^"},
        Rejected{"os_name == 'a\\'",
                 "Invalid quoted string\n    os_name == 'a\\'\n    "
                 "           ~~~~^"},
        Rejected{"os_name == 'a\nb'",
                 "Invalid quoted string\n    os_name == 'a\nb'\n               ~~~~~^"},
        Rejected{"os_name == '\\N{DIGIT ONE}'",
                 "Invalid quoted string\n    os_name == '\\N{DIGIT ONE}'\n               "
                 "~~~~~~~~~~~~~~~^"},
        Rejected{"os_name == '\\xZZ'",
                 "Invalid quoted string\n    os_name == '\\xZZ'\n               ~~~~~~^"},
        // A lone surrogate as Python's "surrogatepass" writes it.
        Rejected{"os_name == 'a\xED\xB3\xBF'",
                 "Invalid quoted string\n    os_name == 'a\xED\xB3\xBF'\n               ~~~~^"}));

// A default Marker has no root: evaluate returns true for any environment, and str() is empty.
TEST(EmptyMarker, HoldsEverywhereWithAnEmptyText) {
  EXPECT_TRUE(Marker().evaluate({}));
  EXPECT_EQ(Marker().str(), "");
  EXPECT_FALSE(Marker() == Marker::parse("os_name == 'a'"));
}

// Equality goes by text form, so quote style, blanks and extra-name spelling collapse. The order
// of the sides and the case of ordinary values do not.
TEST(MarkerEquality, ComparesTextForms) {
  EXPECT_EQ(Marker::parse("os_name=='a'"), Marker::parse("os_name == \"a\""));
  EXPECT_EQ(Marker::parse("extra == 'A_b'"), Marker::parse("extra == 'a.B'"));
  EXPECT_FALSE(Marker::parse("os_name == 'a'") == Marker::parse("'a' == os_name"));
  EXPECT_FALSE(Marker::parse("os_name == 'a'") == Marker::parse("os_name == 'A'"));
}

// No os_name and no extra: a missing extra reads as an empty name, but a missing os_name throws.
const Environment kLinux311 = {{"python_version", "3.11"},
                               {"python_full_version", "3.11.0"},
                               {"sys_platform", "linux"},
                               {"platform_system", "Linux"}};

// `result` is the value evaluate must return; a case that throws fails instead.
struct Evaluation {
  const char* marker;
  Environment environment;
  bool result;
};

void PrintTo(const Evaluation& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.marker));
}

class MarkerEvaluate : public testing::TestWithParam<Evaluation> {};

TEST_P(MarkerEvaluate, GivesTheResult) {
  EXPECT_EQ(Marker::parse(GetParam().marker).evaluate(GetParam().environment), GetParam().result);
}

// Version variables compare through a Specifier built from the operator and the literal, so "3.11"
// > "3.9" holds where a text ordering would not. When no clause forms, as with "< 'abc'",
// compare_texts runs, where "<" never holds. The last case relies on lookup appending "local" to a
// python_full_version ending in "+".
INSTANTIATE_TEST_SUITE_P(
    Versions, MarkerEvaluate,
    testing::Values(Evaluation{"python_version >= '3.8'", kLinux311, true},
                    Evaluation{"python_version > '3.9'", kLinux311, true},
                    Evaluation{"python_version < '3.9'", kLinux311, false},
                    Evaluation{"'3.9' < python_version", kLinux311, true},
                    Evaluation{"python_version == '3.11.0'", kLinux311, true},
                    Evaluation{"python_version ~= '3.8'", kLinux311, true},
                    Evaluation{"python_version == '3.*'", kLinux311, true},
                    Evaluation{"python_full_version < '3.11.1'", kLinux311, true},
                    Evaluation{"python_full_version >= '3.11.0rc1'", kLinux311, true},
                    Evaluation{"python_version === '3.11'", kLinux311, true},
                    Evaluation{"python_version in '3.10 3.11'", kLinux311, true},
                    Evaluation{"python_version not in '3.10 3.11'", kLinux311, false},
                    // A value that is not a version compares as a text.
                    Evaluation{"python_version >= '3.8'", {{"python_version", "==3.11"}}, false},
                    Evaluation{"python_version != '3.8'", {{"python_version", "==3.11"}}, true},
                    Evaluation{"python_version == '3.11'", {{"python_version", "==3.11"}}, false},
                    // A literal that is not a version meets no version clause.
                    Evaluation{"'x' != python_version", kLinux311, false},
                    // "==" and "==3.11" glue into the clause "====3.11": "===" on "=3.11".
                    Evaluation{"python_version == '==3.11'", {{"python_version", "==3.11"}}, false},
                    Evaluation{"python_version === '==3.11'", {{"python_version", "==3.11"}}, true},
                    // A value that forms no clause with the operator compares as text.
                    Evaluation{"python_version < 'abc'", kLinux311, false},
                    Evaluation{"python_version <= 'x'", {{"python_version", "x"}}, true},
                    Evaluation{"python_full_version == '3.11.0+local'",
                               {{"python_full_version", "3.11.0+"}},
                               true}));

// Non-version variables compare as texts: ">=" holds only on equal texts, ">" never does, and "in"
// is a substring test. In the last case the left variable is looked up and the right one's name is
// used as its text: "sys_platform" == "sys_platform".
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkerEvaluate,
    testing::Values(Evaluation{"sys_platform == 'linux'", kLinux311, true},
                    Evaluation{"sys_platform != 'linux'", kLinux311, false},
                    Evaluation{"platform_system >= 'Linux'", kLinux311, true},
                    Evaluation{"platform_system > 'A'", kLinux311, false},
                    Evaluation{"'lin' in sys_platform", kLinux311, true},
                    Evaluation{"sys_platform in 'linux2'", kLinux311, true},
                    Evaluation{"sys_platform not in 'win32 darwin'", kLinux311, true},
                    Evaluation{"os_name == sys_platform", {{"os_name", "sys_platform"}}, true}));

// Trace of the third case with terms T, F, F and joins or, and: after T, all=T. The "or" moves it
// into any=T and resets all. F then makes all=F, and so does the next F, so the result is any ||
// all = T.
INSTANTIATE_TEST_SUITE_P(
    Logic, MarkerEvaluate,
    testing::Values(
        Evaluation{"sys_platform == 'win32' or sys_platform == 'linux'", kLinux311, true},
        Evaluation{"sys_platform == 'linux' and python_version < '3'", kLinux311, false},
        // "and" binds tighter than "or".
        Evaluation{"sys_platform == 'linux' or sys_platform == 'x' and python_version < '3'",
                   kLinux311, true},
        Evaluation{"(sys_platform == 'linux' or sys_platform == 'x') and python_version < '3'",
                   kLinux311, false},
        // A term that holds decides the chain, however many follow it.
        Evaluation{
            "os_name == 'a' or os_name == 'b' or os_name == 'c'", {{"os_name", "a"}}, true}));

// A missing extra reads as "", so "extra == ''" holds on kLinux311. With two variables, only the
// looked-up extra value is canonicalised. For "OS-Name" that gives "os-name", which is compared
// against the text "os_name" and differs.
INSTANTIATE_TEST_SUITE_P(
    Extras, MarkerEvaluate,
    testing::Values(Evaluation{"extra == 'test'", kLinux311, false},
                    Evaluation{"extra == ''", kLinux311, true},
                    Evaluation{"extra == 'Foo.Bar'", {{"extra", "foo_bar"}}, true},
                    Evaluation{"(extra == 'Foo.Bar')", {{"extra", "FOO-bar"}}, true},
                    // The other side is then no extra name, and not normalised.
                    Evaluation{"extra == os_name", {{"extra", "os_name"}}, false},
                    Evaluation{"extra == os_name", {{"extra", "OS-Name"}}, false},
                    Evaluation{"os_name == extra", {{"os_name", "extra"}}, true}));

// A marker whose evaluation must throw UndefinedEnvironmentName in the given environment.
struct Failure {
  const char* marker;
  Environment environment;
};

void PrintTo(const Failure& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.marker));
}

class MarkerUndefined : public testing::TestWithParam<Failure> {};

TEST_P(MarkerUndefined, ThrowsUndefinedEnvironmentName) {
  EXPECT_THROW(Marker::parse(GetParam().marker).evaluate(GetParam().environment),
               UndefinedEnvironmentName);
}

// Without a variable, the right-hand text "b" becomes the key, and looking it up throws because no
// variable of that name exists.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkerUndefined,
    testing::Values(Failure{"os_name == 'posix'", kLinux311},
                    // Every comparison is evaluated, also after the result is known.
                    Failure{"sys_platform == 'linux' or os_name == 'posix'", kLinux311},
                    Failure{"sys_platform == 'x' and os_name == 'posix'", kLinux311},
                    // Without a variable the right-hand text names the variable.
                    Failure{"'a' == 'b'", kLinux311}));

// "~=" and "===" are absent from compare_texts, so they throw on plain variables. "~=3" also forms
// no clause, because a compatible clause needs two release parts, and so it falls through to the
// same throw.
TEST(MarkerUndefined, ComparisonWithoutMeaningThrowsUndefinedComparison) {
  EXPECT_THROW(Marker::parse("sys_platform ~= 'linux'").evaluate(kLinux311), UndefinedComparison);
  EXPECT_THROW(Marker::parse("sys_platform === 'linux'").evaluate(kLinux311), UndefinedComparison);
  EXPECT_THROW(Marker::parse("python_version ~= '3'").evaluate(kLinux311), UndefinedComparison);
  // Lists of names are sets, which no text of an environment holds.
  EXPECT_THROW(Marker::parse("extras == 'a'").evaluate({{"extras", "a"}}), UndefinedComparison);
  EXPECT_THROW(Marker::parse("'a' in dependency_groups").evaluate({{"dependency_groups", "a"}}),
               UndefinedComparison);
}

// The exception text is exactly the missing variable's name, with nothing added.
TEST(MarkerUndefined, MissingVariableIsNamed) {
  try {
    Marker::parse("os_name == 'posix'").evaluate(kLinux311);
    FAIL() << "evaluated without os_name";
  } catch (const UndefinedEnvironmentName& e) {
    EXPECT_EQ(std::string(e.what()), "os_name");
  }
}

// The depth check fires on a "(" seen at depth 200. Two hundred pairs (depths 0 to 199) are
// accepted and collapse to the bare comparison. The 201st "(" is rejected at offset 200, before
// recursion goes any deeper, which is also why 12000 levels end with a clean exception.
TEST(MarkerNesting, StopsAtTwoHundredLevels) {
  auto nested = [](int depth) {
    return std::string(depth, '(') + "os_name == 'a'" + std::string(depth, ')');
  };
  EXPECT_EQ(Marker::parse(nested(200)).str(), "os_name == \"a\"");
  try {
    Marker::parse(nested(12000));
    FAIL() << "accepted 12000 levels";
  } catch (const InvalidMarker& e) {
    std::string message = e.what();
    EXPECT_EQ(message.substr(0, message.find('\n')),
              "Marker expression is nested more than 200 levels deep");
    EXPECT_NE(message.find(std::string(200, ' ') + "^"), std::string::npos) << "marks the 201st";
  }
}

}  // namespace
}  // namespace pep
