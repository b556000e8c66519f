// Not built yet: says so and fails.
#include "commands.h"
#include "errors.h"

namespace tolve {

int cmd_test(const Args&, const Parser&) {
  throw RuntimeError("'tolve test' is not available in this version");
}

}  // namespace tolve
