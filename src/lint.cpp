#include "lint.h"

#include "errors.h"

namespace tolve {

// Not built yet: fails loudly.
int run_lint(const VirtualEnvironment&, const ProjectConfig&, bool, bool, bool,
             const std::filesystem::path&) {
  throw RuntimeError("run_lint is not built yet");
}

}  // namespace tolve
