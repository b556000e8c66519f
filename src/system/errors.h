// The errors the core raises. Each kind unwinds to the caller; the Python
// binding turns each into the exception a Python user expects of it.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolve {

// A named file does not exist ("pyproject.toml not found", no wheel to test).
struct FileNotFound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An operating-system call on a path failed; carries errno and the path.
// An operation the tool itself refuses carries only a message (code 0).
struct OsError : std::runtime_error {
  OsError(int code, std::string path);
  explicit OsError(const std::string& message) : std::runtime_error(message), code(0) {}
  int code;
  std::string path;
};

// A key that must be present is absent; what() is the key.
struct MissingKey : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A value looked into by key is not a table.
struct NotATable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A check failed; what() is its message, possibly empty.
struct AssertionFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The project file is not a valid TOML document.
struct TomlDecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ValueError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

struct RuntimeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Text bound for a UTF-8 file holds bytes that are no UTF-8, which Python
// holds as surrogate escapes that its encoder refuses; what() is the
// encoder's message, [start, end) the characters of `text` it names.
struct UnicodeEncodeError : std::runtime_error {
  UnicodeEncodeError(const std::string& message, std::string text, std::size_t start,
                     std::size_t end)
      : std::runtime_error(message), text(std::move(text)), start(start), end(end) {}
  std::string text;
  std::size_t start;
  std::size_t end;
};

// Standard input ended while a line was awaited.
struct EndOfInput : std::runtime_error {
  EndOfInput() : std::runtime_error("EOF when reading a line") {}
};

// A child process ended with a non-zero return code where success was needed.
struct CalledProcessError : std::runtime_error {
  CalledProcessError(int returncode, std::vector<std::string> cmd,
                     std::optional<std::string> output, std::optional<std::string> stderr_text);
  int returncode;
  std::vector<std::string> cmd;
  std::optional<std::string> output;
  std::optional<std::string> stderr_text;
};

// A child program could not be found or started.
struct ProgramNotFound : std::runtime_error {
  ProgramNotFound(int code, std::string program);
  int code;
  std::string program;
};

// The process is to end now with this status, without an error report.
struct Exit {
  int status;
};

}  // namespace tolve
