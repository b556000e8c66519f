/*
 * Tests `render_template` with one shared value table through parameterised cases, and checks the
 * error type and message for unknown names and malformed braces. The `read_template` tests write
 * files into a scratch directory that the fixture makes the package's directory.
 */
#include "project/template.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

// "quote" holds braces and quotes to show that values are not scanned again. "unused" shows that
// extra values do no harm.
const TemplateValues kValues = {{"name", "demo"}, {"quote", "a \"b\" {c}"}, {"unused", "x"}};

struct RenderCase {
  std::string text;
  std::string expected;
};

// Names a failing case by its template text.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class RenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, Renders) {
  EXPECT_EQ(render_template(GetParam().text, kValues), GetParam().expected);
}

// In "${{{{ matrix.v }}}}" each doubled brace becomes one, so four give two; "{{{name}}}" is an
// escaped brace, a field, then an escaped brace.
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
    // MissingKey's message is the bare name.
    EXPECT_STREQ(e.what(), "nope");
  }
}

// With the messages Python's str.format gives.
TEST(RenderTemplate, MalformedBracesAreValueErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "Format string contains positional fields"},
      {"a { b", "expected '}' before end of string"},
      {"a } b", "Single '}' encountered in format string"},
      {"end {", "Single '{' encountered in format string"},
      {"end }", "Single '}' encountered in format string"},
      {"{name", "expected '}' before end of string"},
      {"{a{b}", "unexpected '{' in field name"},
      {"}}}", "Single '}' encountered in format string"},
  };
  for (const auto& [text, message] : cases) {
    try {
      render_template(text, kValues);
      // ADD_FAILURE, unlike FAIL, lets the remaining cases run.
      ADD_FAILURE() << "rendered " << text;
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

class ReadTemplateTest : public testing::Test {
 protected:
  // Each test gets its own scratch directory as the package directory.
  void SetUp() override { package_.dir = scratch_.path(); }
  ScratchDir scratch_{"template_test"};
  Package package_;
};

TEST_F(ReadTemplateTest, ReadsLineEndsAsLineFeeds) {
  // Binary mode writes "\r\n" as it stands, with no translation.
  std::ofstream(package_.dir / "t.tpl", std::ios::binary) << "a\r\nb\rc\nd\r";
  EXPECT_EQ(read_template(package_, "t.tpl"), "a\nb\nc\nd\n");
}

TEST_F(ReadTemplateTest, TextThatIsNoUtf8IsRefused) {
  std::ofstream(package_.dir / "t.tpl", std::ios::binary) << "name: {name}\xff\n";
  try {
    read_template(package_, "t.tpl");
    FAIL() << "no error";
  } catch (const ValueError& e) {
    // Position 12 is the byte offset of 0xff: "name: {name}" is 12 bytes long.
    EXPECT_STREQ(e.what(),
                 "'utf-8' codec can't decode byte 0xff in position 12: invalid start byte");
  }
}

TEST_F(ReadTemplateTest, MissingFileIsAnOsError) {
  try {
    read_template(package_, "absent.tpl");
    FAIL() << "no error";
  } catch (const OsError& e) {
    // The error carries both errno and the full path that was tried.
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(e.path, package_.dir / "absent.tpl");
  }
}

}  // namespace
}  // namespace tolve
