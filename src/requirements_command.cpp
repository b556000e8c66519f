#include "commands.h"
#include "errors.h"

namespace tolve {

int cmd_requirements(const Args&, const Parser&) { throw RuntimeError("cmd_requirements is not built yet"); }

const std::vector<std::string>& validate_extras(const ProjectConfig&,
                                                const std::vector<std::string>&) {
  throw RuntimeError("validate_extras is not built yet");
}

}  // namespace tolve
