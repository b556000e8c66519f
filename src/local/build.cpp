#include "build.h"

#include "console.h"
#include "errors.h"
#include "file_tree.h"
#include "virtual_env.h"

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
