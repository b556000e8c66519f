// Not built yet: says so and fails.
#include "commands.h"
#include "errors.h"

namespace tolve {

int cmd_clean(const Args&, const Parser&) {
  throw RuntimeError("'tolve clean' is not available in this version");
}

}  // namespace tolve
