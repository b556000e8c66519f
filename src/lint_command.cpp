// Not built yet: says so and fails.
#include "commands.h"
#include "errors.h"

namespace tolve {

int cmd_lint(const Args&, const Parser&) {
  throw RuntimeError("'tolve lint' is not available in this version");
}

}  // namespace tolve
