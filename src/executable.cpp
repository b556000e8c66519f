/*
 * Gives the executable build entry point, which ignores its arguments and throws RuntimeError on
 * every call.
 */
#include "executable.h"

#include "errors.h"

namespace tolve::executable {

// Not built yet: fails loudly.
void build_executable(const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::optional<std::string>&,
                      const std::optional<std::string>&, bool, bool) {
  throw RuntimeError("executable builds are not built yet");
}

}  // namespace tolve::executable
