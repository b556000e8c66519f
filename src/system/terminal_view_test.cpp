#include "system/terminal_view.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tolve {
namespace {

// A view on a terminal, or not, that keeps every byte it writes.
struct Screen {
  explicit Screen(bool terminal = true)
      : view([this](std::string_view bytes) { written += bytes; }, terminal) {}
  std::string written;
  TerminalView view;
};

std::string blanks(size_t count) { return std::string(count, ' '); }

TEST(TerminalView, OverprintStartsAtTheLineStart) {
  Screen screen;
  screen.view.overprint("build: [⠙]");
  EXPECT_EQ(screen.written, "\rbuild: [⠙]");
}

// A spinner line is its label, ": [", one frame and "]": the erase covers
// the label's characters and 5 more, however many bytes they take.
TEST(TerminalView, EraseWritesOneBlankPerCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"build: [⠋]", "\r" + blanks(5 + 5) + "\r"},
      {"héllo wörld: [⠏]", "\r" + blanks(11 + 5) + "\r"},
      {": [⠋]", "\r" + blanks(5) + "\r"},
      {"", "\r\r"},
  };
  for (const auto& [drawn, expected] : cases) {
    Screen screen;
    screen.view.erase(drawn);
    EXPECT_EQ(screen.written, expected) << drawn;
  }
}

TEST(TerminalView, ClearLineTakesTheWholeLineFromItsStart) {
  Screen screen;
  screen.view.clear_line();
  EXPECT_EQ(screen.written, "\r\x1b[2K");
}

TEST(TerminalView, BlockLinesEachStartAtTheLineStartAndEnd) {
  Screen screen;
  const std::vector<std::string> lines = {"ruff: PASS", "dodgy: [⠙]", "tolve: FAIL (2)"};
  screen.view.draw_block(lines.size(), [&](size_t i) { return lines[i]; });
  EXPECT_EQ(screen.written, "\rruff: PASS\n\rdodgy: [⠙]\n\rtolve: FAIL (2)\n");
}

// The line start is written before the line is asked for, so a block cut
// by a failing line ends with it.
TEST(TerminalView, BlockCutByAThrowingLine) {
  Screen screen;
  auto line = [](size_t i) -> std::string {
    if (i == 1) throw std::runtime_error("step failed");
    return "ruff: PASS";
  };
  EXPECT_THROW(screen.view.draw_block(3, line), std::runtime_error);
  EXPECT_EQ(screen.written, "\rruff: PASS\n\r");
}

TEST(TerminalView, ClearBlockMovesUpOncePerLine) {
  const std::pair<size_t, std::string> cases[] = {
      {0, ""},
      {1, "\x1b[2K\x1b[1A"},
      {5, "\x1b[2K\x1b[1A\x1b[2K\x1b[1A\x1b[2K\x1b[1A\x1b[2K\x1b[1A\x1b[2K\x1b[1A"},
  };
  for (const auto& [count, expected] : cases) {
    Screen screen;
    screen.view.clear_block(count);
    EXPECT_EQ(screen.written, expected) << count;
  }
}

TEST(TerminalView, Colours) {
  Screen screen;
  screen.view.set_colour(Colour::red);
  screen.view.reset_colour();
  screen.view.set_colour(Colour::green);
  screen.view.reset_colour();
  EXPECT_EQ(screen.written, "\x1b[31m\x1b[00m\x1b[32m\x1b[00m");
}

// Off a terminal nothing is drawn, and a block's lines are not even asked
// for: reading a step's result there is left to the caller's report.
TEST(TerminalView, OffATerminalWritesNothing) {
  Screen screen(false);
  bool asked = false;
  screen.view.overprint("build: [⠙]");
  screen.view.erase("build: [⠙]");
  screen.view.clear_line();
  screen.view.draw_block(2, [&](size_t) {
    asked = true;
    return std::string("ruff: PASS");
  });
  screen.view.clear_block(5);
  screen.view.set_colour(Colour::red);
  screen.view.reset_colour();
  EXPECT_EQ(screen.written, "");
  EXPECT_FALSE(screen.view.is_terminal());
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace tolve
