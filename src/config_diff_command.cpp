/*
 * The config diff command's handler; every call throws RuntimeError.
 */
#include "commands.h"
#include "errors.h"

namespace tolve {

int cmd_config_diff(const Args&, const Parser&) { throw RuntimeError("cmd_config_diff is not built yet"); }

}  // namespace tolve
