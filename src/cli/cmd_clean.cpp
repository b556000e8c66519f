// `tolve clean`: needs neither a project file nor an environment.
#include "cli/commands.h"
#include "local/clean.h"

namespace tolve {

int cmd_clean(const Args&, const Parser&) {
  clean();
  return 0;
}

}  // namespace tolve
