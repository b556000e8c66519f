/*
 * Tests render_template, which replaces {name} with values from a fixed map, and its doubled-brace
 * escapes. It also tests the errors it throws for unknown names and malformed braces, and
 * read_template's reading of a file under a package's directory. The file tests write into the
 * scratch directory that SetUp sets as the package's directory.
 */
#include "template.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "errors.h"
#include "scratch_dir.h"

namespace tolve {
namespace {

// No case mentions "unused", so names the text never uses cause no error.
const TemplateValues kValues = {{"name", "demo"}, {"quote", "a \"b\" {c}"}, {"unused", "x"}};

struct RenderCase {
  std::string text;
  std::string expected;
};

// gtest uses this to show a failing case by its template text alone.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class RenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, Renders) {
  EXPECT_EQ(render_template(GetParam().text, kValues), GetParam().expected);
}

// A doubled brace stands for one literal brace, so "{{{{" gives "{{" and "{{{name}}}" gives a
// brace, the value and a brace.
INSTANTIATE_TEST_SUITE_P(Templates, RenderTest,
                         testing::Values(RenderCase{"", ""},
                                         RenderCase{"plain text\n", "plain text\n"},
                                         RenderCase{"name = \"{name}\"", "name = \"demo\""},
                                         RenderCase{"{name}{name}", "demodemo"},
                                         // Values go in as they are, braces and quotes included.
                                         RenderCase{"d = \"{quote}\"", "d = \"a \"b\" {c}\""},
                                         RenderCase{"{{ x = 1 }}", "{ x = 1 }"},
                                         RenderCase{"${{{{ matrix.v }}}}", "${{ matrix.v }}"},
                                         RenderCase{"{{{name}}}", "{demo}"},
                                         RenderCase{"é {name} ü", "é demo ü"}));

TEST(RenderTemplate, UnknownNameIsAMissingKey) {
  try {
    render_template("a {nope} b", kValues);
    FAIL() << "no error";
  } catch (const MissingKey& e) {
    EXPECT_STREQ(e.what(), "nope");
  }
}

TEST(RenderTemplate, MalformedBracesAreValueErrors) {
  // An empty name, a lone or unclosed brace, or a brace inside a name each throw; in "}}}" the
  // first pair is an escape, leaving one lone brace.
  for (const char* text : {"{}", "a { b", "a } b", "end {", "end }", "{name", "{a{b}", "}}}"}) {
    EXPECT_THROW(render_template(text, kValues), ValueError) << text;
  }
}

class ReadTemplateTest : public testing::Test {
 protected:
  void SetUp() override { package_.dir = scratch_.path(); }
  ScratchDir scratch_{"template_test"};
  Package package_;
};

TEST_F(ReadTemplateTest, ReadsLineEndsAsLineFeeds) {
  // Binary mode keeps each "\r" as written, so the reader meets "\r\n", a lone "\r" and "\n", and
  // turns each into one "\n".
  std::ofstream(package_.dir / "t.tpl", std::ios::binary) << "a\r\nb\rc\nd\r";
  EXPECT_EQ(read_template(package_, "t.tpl"), "a\nb\nc\nd\n");
}

TEST_F(ReadTemplateTest, MissingFileIsAnOsError) {
  try {
    read_template(package_, "absent.tpl");
    FAIL() << "no error";
  } catch (const OsError& e) {
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(e.path, package_.dir / "absent.tpl");
  }
}

}  // namespace
}  // namespace tolve
