#include "text/text_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tolve {
namespace {

using ::testing::ElementsAreArray;

struct SplitCase {
  std::string text;
  std::vector<std::string> lines;
};

TEST(SplitLines, EndsLinesAtEveryLineEnd) {
  // "\r\n" counts as one end, but "\r\r" and "\n\r" are two ends with an empty line between them.
  // A text that ends with an end gives no empty last line, and an empty text gives no lines.
  const SplitCase cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\vb\fc\x1c"
       "d\x1d"
       "e\x1e"
       "f",
       {"a", "b", "c", "d", "e", "f"}},
      {"a\xc2\x85"
       "b\xe2\x80\xa8"
       "c\xe2\x80\xa9"
       "d",
       {"a", "b", "c", "d"}},
      // Neighbours of the multi-byte line ends are ordinary characters.
      {"\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa", {"\xc2\xa0\xe2\x80\xa7\xe2\x80\xaa"}},
      {"\t x \x1f", {"\t x \x1f"}},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the control bytes, so a failing case can be told apart in the message.
    EXPECT_THAT(split_lines(c.text), ElementsAreArray(c.lines)) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace tolve
