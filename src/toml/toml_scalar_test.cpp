/*
 * Tests read_value and read_key on single tokens: each must stop at the end of its own token and
 * report how many characters it took, broken or out-of-range tokens must throw Invalid, and
 * integers padded with many leading zeros must read their real value in every base.
 */
#include "toml/toml_scalar.h"

#include <gtest/gtest.h>

namespace tolve::toml_scalar {
namespace {

TEST(TomlScalar, ReadsOneTokenAndItsLength) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  for (const auto& c : {
           // The escaped quote does not close the string, so 6 covers both quotes and a\"b.
           Case{"\"a\\\"b\" # c", 6},
           Case{"'a\\' # c", 4},
           Case{"\"\"\"a\"\"\"\"\" ]", 9},
           Case{"'''\nx\n''', 1", 9},
           Case{"1979-05-27 07:32:00Z,", 20},
           Case{"1979-05-27 # date", 10},
           Case{"-1_000]", 6},
           Case{"true}", 4},
           Case{"-inf ", 4},
       }) {
    EXPECT_EQ(read_value(c.text).second, c.length) << c.text;
  }
}

TEST(TomlScalar, RejectsBrokenTokens) {
  for (std::string_view text : {"", "]", "\"open", "\"a\nb\"", "'''open", "1__0", "0x", "tru",
                                "1979-05-27T", "9223372036854775808", "0000-01-01", "00:00:60"}) {
    EXPECT_THROW(read_value(text), Invalid) << text;
  }
}

// Any number of leading zeros, with the value read whole, in every base.
TEST(TomlScalar, ReadsLongIntegersOfSmallValue) {
  // 100 zeros are more digits than 64 bits hold, so the value must come from the digits
  // themselves; "0b1" followed by them is 2 to the 100th and fails.
  const std::string zeros(100, '0');
  EXPECT_EQ(read_value("0b" + zeros + "1_0").first.as_integer(), 2);
  EXPECT_EQ(read_value("0b0_0_" + zeros + ")").first.as_integer(), 0);
  EXPECT_EQ(read_value("0o" + zeros + "17").first.as_integer(), 15);
  EXPECT_EQ(read_value("0x" + zeros + "fF").first.as_integer(), 255);
  EXPECT_THROW(read_value("0b1" + zeros), Invalid);
  EXPECT_THROW(read_value("0b" + zeros + "2"), Invalid);
  EXPECT_THROW(read_value("0b_1"), Invalid);
}

TEST(TomlScalar, ReadsKeyParts) {
  EXPECT_EQ(read_key("a-b_1.c"), (std::pair<std::string, std::size_t>{"a-b_1", 5}));
  EXPECT_EQ(read_key("\"a.b\\u0041\" ="), (std::pair<std::string, std::size_t>{"a.bA", 11}));
  EXPECT_EQ(read_key("'' ="), (std::pair<std::string, std::size_t>{"", 2}));
  EXPECT_THROW(read_key("= 1"), Invalid);
  EXPECT_THROW(read_key("\"\\q\" = 1"), Invalid);
}

}  // namespace
}  // namespace tolve::toml_scalar
