/*
 * Turns each drawing request into terminal bytes. Every write goes through put, which drops it
 * when the view is not on a terminal, so these escape sequences reach only a terminal.
 */
#include "system/terminal_view.h"

#include <utility>

#include "text/utf8.h"

namespace tolve {
namespace {

// ESC[2K blanks the whole line without moving the cursor; ESC[1A moves the cursor up one line.
constexpr std::string_view kClearLine = "\x1b[2K";
constexpr std::string_view kClearLineAndMoveUp = "\x1b[2K\x1b[1A";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[00m";

}  // namespace

TerminalView::TerminalView(Write write, bool terminal)
    : write_(std::move(write)), terminal_(terminal) {}

void TerminalView::put(std::string_view codes) {
  if (terminal_) write_(codes);
}

void TerminalView::overprint(std::string_view line) {
  put("\r");
  put(line);
}

void TerminalView::erase(std::string_view drawn) {
  // Counts code points, not bytes: "héllo" takes five blanks though it is six bytes.
  put("\r" + std::string(code_point_count(drawn), ' ') + "\r");
}

void TerminalView::clear_line() {
  put("\r");
  put(kClearLine);
}

void TerminalView::draw_block(size_t count, const std::function<std::string(size_t)>& line) {
  // Returning here means line is never called off a terminal.
  if (!terminal_) return;
  for (size_t i = 0; i < count; ++i) {
    put("\r");
    put(line(i));
    put("\n");
  }
}

void TerminalView::clear_block(size_t count) {
  for (size_t i = 0; i < count; ++i) put(kClearLineAndMoveUp);
}

void TerminalView::set_colour(Colour colour) { put(colour == Colour::red ? kRed : kGreen); }

void TerminalView::reset_colour() { put(kReset); }

}  // namespace tolve
