// Errors of the packaging standards: each names the text it rejects.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pep {

// The version and specifier errors also carry the rejected text itself, so a
// binding can quote it the way its own language does.
struct InvalidVersion : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
  InvalidVersion(const std::string& message, std::string_view rejected)
      : std::invalid_argument(message), text(rejected) {}
  std::optional<std::string> text;
};
struct InvalidSpecifier : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
  InvalidSpecifier(const std::string& message, std::string_view rejected)
      : std::invalid_argument(message), text(rejected) {}
  std::optional<std::string> text;
};
struct InvalidMarker : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
struct InvalidRequirement : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
// A marker names a variable that the environment it is evaluated in lacks;
// the message is the variable's name.
struct UndefinedEnvironmentName : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
// A marker compares values in a way that has no meaning (e.g. `<` on texts
// that are not versions).
struct UndefinedComparison : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

}  // namespace pep
