/*
 * Builds the what() messages of the errors that carry data, in the forms Python's OSError and
 * CalledProcessError use, and keeps that data in fields.
 */
#include "system/errors.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstring>
#include <utility>

namespace tolve {

// On Linux, ENOENT with the path x reads "[Errno 2] No such file or directory: 'x'".
OsError::OsError(int code, std::string path)
    : std::runtime_error(fmt::format("[Errno {}] {}: '{}'", code, std::strerror(code), path)),
      code(code),
      path(std::move(path)) {}

// The words are joined with spaces: {"ls", "-l"} with status 2 gives "Command 'ls -l' returned
// non-zero exit status 2.".
CalledProcessError::CalledProcessError(int returncode, std::vector<std::string> cmd,
                                       std::optional<std::string> output,
                                       std::optional<std::string> stderr_text)
    : std::runtime_error(fmt::format("Command '{}' returned non-zero exit status {}.",
                                     fmt::join(cmd, " "), returncode)),
      returncode(returncode),
      cmd(std::move(cmd)),
      output(std::move(output)),
      stderr_text(std::move(stderr_text)) {}

ProgramNotFound::ProgramNotFound(int code, std::string program)
    : std::runtime_error(fmt::format("[Errno {}] {}: '{}'", code, std::strerror(code), program)),
      code(code),
      program(std::move(program)) {}

}  // namespace tolve
