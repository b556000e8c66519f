/*
 * Defines cmd_init, which throws RuntimeError on each call without reading its arguments.
 */
#include "commands.h"
#include "errors.h"

namespace tolve {

int cmd_init(const Args&, const Parser&) { throw RuntimeError("cmd_init is not built yet"); }

}  // namespace tolve
