/*
 * Tests `quoted_text` against texts that cover the choice of quote, each named escape, characters
 * of each escaped Unicode category, printable non-ASCII text and a byte that is not valid UTF-8.
 * It then checks `value_text` for each TOML type, `value_repr` quoting top-level text, and the
 * most deeply nested document the reader accepts.
 */
#include "project/value_text.h"

#include <gtest/gtest.h>

#include "toml/toml_reader.h"

namespace tolve {
namespace {

// Wraps entries in a TomlArray inside a TomlValue, so nested lists can be written inline.
TomlValue list(std::initializer_list<TomlValue> entries) { return TomlArray(entries); }

TEST(QuotedText, ChoosesTheQuoteAndEscapes) {
  // An embedded NUL needs the explicit length 4, or the string would end before it.
  const std::pair<std::string, std::string> cases[] = {
      {"build", "'build'"},
      {"", "''"},
      {"it's", "\"it's\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"both ' and \"", "'both \\' and \"'"},
      {"back\\slash", "'back\\\\slash'"},
      {"tab\tline\ncr\r", "'tab\\tline\\ncr\\r'"},
      {"a b", "'a b'"},
      {std::string("nul\0", 4), "'nul\\x00'"},
      {"\x1b[31m\x7f", "'\\x1b[31m\\x7f'"},
      {"caf\xc3\xa9 \xce\xbb \xe4\xb8\xad \xf0\x9f\x98\x80",
       "'caf\xc3\xa9 \xce\xbb \xe4\xb8\xad \xf0\x9f\x98\x80'"},
      {"\xc2\xa0", "'\\xa0'"},                           // no-break space, Zs
      {"\xc2\xad", "'\\xad'"},                           // soft hyphen, Cf
      {"\xc2\x85", "'\\x85'"},                           // next line, Cc
      {"\xe2\x80\x8b", "'\\u200b'"},                     // zero width space, Cf
      {"\xe2\x80\xa8\xe2\x80\xa9", "'\\u2028\\u2029'"},  // Zl, Zp
      {"\xe3\x80\x80", "'\\u3000'"},                     // ideographic space, Zs
      {"\xee\x80\x80", "'\\ue000'"},                     // private use, Co
      {"\xef\xbf\xbf", "'\\uffff'"},                     // unassigned, Cn
      {"\xf3\xa0\x80\x81", "'\\U000e0001'"},             // language tag, Cf
      {"\xf4\x8f\xbf\xbd", "'\\U0010fffd'"},             // private use plane 16, Co
      {"bad\xff", "'bad\\xff'"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(quoted_text(text), quoted) << text;
}

TEST(ValueText, WritesValuesAsPythonDoes) {
  // Text inside a list is quoted, and "it's" takes double quotes there too. 1e16 switches to
  // exponent form as "1e+16".
  const std::pair<std::optional<TomlValue>, std::string> cases[] = {
      {std::nullopt, "None"},
      {TomlValue("setuptools.build_meta"), "setuptools.build_meta"},
      {TomlValue(""), ""},
      {list({"build", "dist"}), "['build', 'dist']"},
      {list({}), "[]"},
      {list({"it's", "a\\b"}), "[\"it's\", 'a\\\\b']"},
      {list({1, true, false, list({"x"})}), "[1, True, False, ['x']]"},
      {TomlValue(TomlTable{{"text", TomlValue("MIT")}, {"n", TomlValue(2)}}),
       "{'text': 'MIT', 'n': 2}"},
      {TomlValue(TomlTable{}), "{}"},
      {TomlValue(-7), "-7"},
      {TomlValue(true), "True"},
      {TomlValue(1.0), "1.0"},
      {TomlValue(-0.0), "-0.0"},
      {TomlValue(0.1), "0.1"},
      {TomlValue(1e16), "1e+16"},
      {TomlValue(1e-05), "1e-05"},
      {TomlValue(123456.5), "123456.5"},
      {TomlValue(std::numeric_limits<double>::infinity()), "inf"},
      {TomlValue(toml::local_date(2024, toml::month_t::Jan, 2)), "2024-01-02"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(value_text(value), text) << text;
}

TEST(ValueRepr, QuotesTopLevelText) {
  EXPECT_EQ(value_repr(TomlValue("build")), "'build'");
  EXPECT_EQ(value_repr(list({"build"})), "['build']");
}

// As deep as the reader lets a document nest, keys and brackets both.
TEST(ValueRepr, WritesTheDeepestDocument) {
  std::string key = "a";
  for (int i = 1; i < 200; ++i) key += ".a";
  // The key has 200 parts and the array 199 levels of brackets.
  std::string text = key + " = " + std::string(199, '[') + "1" + std::string(199, ']');
  std::string repr = value_repr(parse_toml(text));
  EXPECT_EQ(repr.substr(0, 12), "{'a': {'a': ");
  // Each of the 200 tables writes "{'a': " and "}", 7 characters; the brackets add 2 × 199 and the
  // "1" adds 1, for 1799 in all.
  EXPECT_EQ(repr.size(), 200 * 7 + 199 * 2 + 1);
}

}  // namespace
}  // namespace tolve
