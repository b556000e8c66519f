#include "text/shell_quote.h"

#include <gtest/gtest.h>

#include "system/subprocess.h"

namespace tolve {
namespace {

// Bytes outside ASCII, such as those of é, are not in the safe set, so they get quoted.
TEST(ShellQuoteTest, QuotesOnlyWhatTheShellWouldSplitOrExpand) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ann/.venv/bin/activate", "/home/ann/.venv/bin/activate"},
      {"a_b@c%d+e=f:g,h.i/j-k", "a_b@c%d+e=f:g,h.i/j-k"},
      {"", "''"},
      {"my project", "'my project'"},
      {"it's", R"('it'"'"'s')"},
      {"$HOME", "'$HOME'"},
      {"é", "'é'"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(shell_quote(text), quoted) << text;
}

TEST(ShellQuoteTest, TheShellReadsTheQuotedTextBackUnchanged) {
  for (std::string text :
       {"a b", "it's \"x\"", "$(false) `x` \\ ; & | * ? ~ # !", "line\nbreak", "''", "tab\there"}) {
    // printf %s prints its one argument with no newline added, so output equal to `text` means the
    // shell took the quoted text as a single word and expanded nothing in it.
    auto done = process::run({"sh", "-c", "printf %s " + shell_quote(text)}, {.capture = true});
    EXPECT_EQ(done.returncode, 0);
    EXPECT_EQ(done.stdout_text, text);
  }
}

}  // namespace
}  // namespace tolve
