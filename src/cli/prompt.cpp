/*
 * Takes a given non-empty value first; otherwise it prompts when standard input is a terminal and
 * reads the answer one byte at a time.
 */
#include "cli/prompt.h"

#include <unistd.h>

#include <cerrno>

#include "system/console.h"
#include "system/errors.h"
#include "system/subprocess.h"

namespace tolve {

std::optional<std::string> get_arg(const std::optional<std::string>& value,
                                   const std::string& prompt) {
  if (value && !value->empty()) return value;
  if (!console::stdin_is_terminal()) return std::nullopt;
  return read_line(prompt);
}

std::string read_line(const std::string& prompt) {
  console::out(prompt);
  console::flush();
  std::string line;
  char c;
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    // A read cut short by a signal calls process::check_interrupt and then tries again.
    if (n < 0 && errno == EINTR) {
      process::check_interrupt();
      continue;
    }
    if (n < 0) throw OsError(errno, "<stdin>");
    if (n == 0) {
      if (line.empty()) throw EndOfInput();
      return line;
    }
    // A carriage return before the newline stays in the line.
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace tolve
