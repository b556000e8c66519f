/*
 * Builds the source distribution with the environment's python after checking that the environment
 * exists and making dist/; a nonzero exit from the build module becomes a RuntimeError.
 */
#include "local/build.h"

#include "local/virtual_env.h"
#include "system/console.h"
#include "system/errors.h"
#include "system/file_tree.h"

namespace tolve {

void build_sdist(const VirtualEnvironment& venv) {
  if (!venv.exists()) {
    console::err("Error: Virtual environment not found. Run 'tolve requirements' first.\n");
    throw Exit{1};
  }
  files::make_directory("dist");
  console::out("Building sdist...\n");
  if (venv.run({"-um", "build", "--sdist"}).returncode != 0) {
    throw RuntimeError("sdist build failed");
  }
  console::out("sdist built successfully\n");
}

}  // namespace tolve
