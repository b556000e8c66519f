// Errors of the packaging standards: each names the text it rejects.
#pragma once

#include <stdexcept>

namespace pep {

struct InvalidVersion : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
struct InvalidSpecifier : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
struct InvalidMarker : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
struct InvalidRequirement : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
// A marker names a variable that the environment it is evaluated in lacks.
struct UndefinedEnvironmentName : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
// A marker compares values in a way that has no meaning (e.g. `<` on texts
// that are not versions).
struct UndefinedComparison : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

}  // namespace pep
