// Values typed at prompts, asked for only when a person is at the terminal.
#pragma once

#include <optional>
#include <string>

namespace tolve {

// `value` when it is a non-empty text; otherwise, when standard input is a
// terminal, the line typed after `prompt` (without its line end, nothing
// trimmed); otherwise no value. End of input throws EndOfInput.
std::optional<std::string> get_arg(const std::optional<std::string>& value,
                                   const std::string& prompt);

// Writes `prompt` on standard output and reads one line from standard input,
// without its line end. Reads byte by byte so that nothing after the line is
// taken from the stream. Throws EndOfInput when input ends before any byte.
std::string read_line(const std::string& prompt);

}  // namespace tolve
