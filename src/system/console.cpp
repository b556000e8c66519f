/*
 * Writes text to the standard streams through stdio and tells whether each of the three streams is
 * a terminal.
 */
#include "system/console.h"

#include <unistd.h>

#include <cstdio>

namespace tolve::console {

bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }
bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }
bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void err(std::string_view text) {
  // Pending output goes first, so it stays ahead of this text when both streams share a
  // destination.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void flush() {
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace tolve::console
