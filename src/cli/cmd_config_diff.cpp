/*
 * Passes the package and the two check flags to diff and returns its status.
 */
#include "cli/commands.h"
#include "project/config_check.h"

namespace tolve {

int cmd_config_diff(const Args& args, const Parser& parser) {
  return diff(parser.package(), args.workflow, args.colour);
}

}  // namespace tolve
