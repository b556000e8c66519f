#include "build.h"

#include "errors.h"

namespace tolve {

// Not built yet: every entry point fails loudly.
void build_sdist(const VirtualEnvironment&) { throw RuntimeError("build_sdist is not built yet"); }
void clean() { throw RuntimeError("clean is not built yet"); }

}  // namespace tolve
