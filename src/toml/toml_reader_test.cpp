/*
 * Tests parse_toml end to end: key order in tables, tables and arrays of tables built from headers
 * and dotted keys, scalars, line ends, rejected documents, a 400-level nesting bound shared by
 * brackets, braces and key parts, and error messages that carry a line and a column. Each test
 * feeds a literal document and checks either the returned tree or the TomlDecodeError thrown.
 */
#include "toml/toml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/errors.h"

namespace tolve {
namespace {

// Lists a table's keys in the order its ordered map holds them, so order checks compare whole
// vectors.
std::vector<std::string> keys(const TomlValue& table) {
  std::vector<std::string> names;
  for (const auto& [key, value] : table.as_table()) names.push_back(key);
  return names;
}

TEST(TomlReader, TablesKeepTheFileOrder) {
  auto doc = parse_toml("z = 1\n[b]\ny = 2\nx = 3\n[a]\n[b.c]\n");
  // "b" stays before "a" though [a] comes later, and the table c made by [b.c] lands after y and x
  // inside b.
  EXPECT_EQ(keys(doc), (std::vector<std::string>{"z", "b", "a"}));
  EXPECT_EQ(keys(doc.at("b")), (std::vector<std::string>{"y", "x", "c"}));
}

TEST(TomlReader, BuildsNestedTablesAndArraysOfTables) {
  // Each [[a.b]] appends a fresh table to a.b; the later [a] is still allowed because a was only
  // made implicitly, and y.z = 3 under it builds a.y.z.
  auto doc = parse_toml("[[a.b]]\nx = 1\n[[a.b]]\nx = 2\n[a]\ny.z = 3\n");
  const auto& entries = doc.at("a").at("b").as_array();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].at("x").as_integer(), 2);
  EXPECT_EQ(doc.at("a").at("y").at("z").as_integer(), 3);
}

TEST(TomlReader, ReadsScalars) {
  // f = 1e1000 overflows a double and must come back as infinity; 2024-02-29 is a leap day; the
  // offset -07:30 gives minute -30.
  auto doc = parse_toml(
      "s = \"\\u00e9\"\nj = 0xff\nf = 1e1000\nd = 2024-02-29\nb = true\n"
      "t = 1979-05-27T07:32:00-07:30\n");
  EXPECT_EQ(doc.at("s").as_string().str, "\xc3\xa9");
  EXPECT_EQ(doc.at("j").as_integer(), 255);
  EXPECT_TRUE(std::isinf(doc.at("f").as_floating()));
  EXPECT_EQ(doc.at("d").as_local_date().day, 29);
  EXPECT_TRUE(doc.at("b").as_boolean());
  EXPECT_EQ(doc.at("t").as_offset_datetime().offset.minute, -30);
}

TEST(TomlReader, JoinsCarriageReturnLineEnds) {
  // The CRLF inside the multi-line string becomes one "\n", and the CRLF after each statement ends
  // its line.
  auto doc = parse_toml("s = \"\"\"a\r\nb\"\"\"\r\nn = 1\r\n");
  EXPECT_EQ(doc.at("s").as_string().str, "a\nb");
}

TEST(TomlReader, RejectsInvalidDocuments) {
  // Each text breaks one rule, among them a repeated key, a table declared twice or reopened, an
  // integer past 64 bits, year 0, second 60, a lone carriage return and a trailing comma in an
  // inline table.
  for (const char* text : {"a = 1\na = 2", "[a]\n[a]", "a.b = 1\n[a]", "a = {b = 1}\n[a.c]",
                           "a = []\n[[a]]", "a = [{}]\nc.c = 7\n[[a.c]]", "[a]b = 1",
                           "a = 0x8000000000000000", "a = 0000-01-01", "a = 23:59:60", "a = 1\r",
                           "\xef\xbb\xbf a = 1", "a = \"\xff\"", "# \x01", "a = {b = 1,}"}) {
    EXPECT_THROW(parse_toml(text), TomlDecodeError) << text;
  }
}

TEST(TomlReader, BoundsTheNesting) {
  // For depth 2 and '[' this builds "a = [[1]]"; with '{' each opener is followed by "b = ".
  auto nested = [](int depth, char open, char close) {
    std::string text = "a = ";
    for (int i = 0; i < depth; ++i) text += open + std::string(open == '{' ? "b = " : "");
    text += "1";
    text += std::string(static_cast<std::size_t>(depth), close);
    return text;
  };
  // The key a is one level, so 399 arrays under it make 400 and pass, while 400 arrays make 401
  // and fail.
  EXPECT_EQ(parse_toml(nested(399, '[', ']')).at("a").size(), 1u);
  EXPECT_THROW(parse_toml(nested(400, '[', ']')), TomlDecodeError);
  EXPECT_THROW(parse_toml(nested(450, '[', ']')), TomlDecodeError);
  EXPECT_THROW(parse_toml(nested(100000, '{', '}')), TomlDecodeError);
  // Siblings are one level deep however many there are.
  for (const char* sibling : {"[]", "{}", "{b = 1}"}) {
    std::string text = "a = [";
    for (int i = 0; i < 450; ++i) text += std::string(sibling) + ", ";
    EXPECT_EQ(parse_toml(text + "]").at("a").size(), 450u) << sibling;
  }
}

// Each key part opens a table, as each bracket does, and counts alike.
TEST(TomlReader, BoundsTheNestingOfKeys) {
  // key(3) is "a.a.a".
  auto key = [](std::size_t parts) {
    std::string text = "a";
    for (std::size_t i = 1; i < parts; ++i) text += ".a";
    return text;
  };
  EXPECT_NO_THROW(parse_toml("[" + key(400) + "]"));
  EXPECT_NO_THROW(parse_toml("[" + key(399) + "]\nx = 1"));
  EXPECT_NO_THROW(parse_toml("[[" + key(400) + "]]"));
  // A 300-part header and a 100-part dotted key under it reach 400 together; the 101-part case
  // below reaches 401.
  EXPECT_NO_THROW(parse_toml("[" + key(300) + "]\n" + key(100) + " = 1"));
  EXPECT_NO_THROW(parse_toml(key(397) + " = {b = [1]}"));
  // Each text goes one level past a case accepted above, or far past it, and must fail with the
  // nesting message rather than another error.
  const std::string too_deep[] = {
      "[" + key(401) + "]",      "[[" + key(100000) + "]]",
      key(401) + " = 1",         "[" + key(300) + "]\n" + key(101) + " = 1",
      key(398) + " = {b = [1]}", "a = {" + key(400) + " = 1}"};
  for (const auto& text : too_deep) {
    try {
      parse_toml(text);
      ADD_FAILURE() << "accepted " << text.substr(0, 40);
    } catch (const TomlDecodeError& e) {
      EXPECT_NE(std::string(e.what()).find("nest more than 400 levels deep"), std::string::npos)
          << e.what();
    }
  }
}

TEST(TomlReader, DottedKeysStillCannotReopenATable) {
  // b.c.d under [a] makes a.b.c implicitly, yet a header for it fails in either order; only the
  // sibling [a.x] is accepted.
  EXPECT_THROW(parse_toml("[a]\nb.c.d = 1\n[a.b.c]"), TomlDecodeError);
  EXPECT_THROW(parse_toml("[a.b.c]\n[a]\nb.c.d = 1"), TomlDecodeError);
  EXPECT_NO_THROW(parse_toml("[a]\nb.c.d = 1\nb.c.e = 2\n[a.x]"));
}

TEST(TomlReader, ErrorNamesTheFaultItsLineAndColumn) {
  const std::pair<const char*, const char*> cases[] = {
      {"a = 1\n\nb = @\n", "Invalid value (at line 3, column 5)"},
      {"a = @", "Invalid value (at line 1, column 5)"},
      {"a = 1 # \x01", "Illegal character in comment (at line 1, column 9)"},
  };
  for (const auto& [text, message] : cases) {
    try {
      parse_toml(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const TomlDecodeError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace tolve
