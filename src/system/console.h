// The process's standard streams, as the tool writes to them.
#pragma once

#include <string_view>

namespace tolve::console {

bool stdin_is_terminal();
bool stdout_is_terminal();
bool stderr_is_terminal();

void out(std::string_view text);  // standard output, buffered
void err(std::string_view text);  // standard error

// Flushes both streams; done before a child that shares them starts, so
// output read from one pipe keeps the order in which it was written.
void flush();

}  // namespace tolve::console
