// tolve.wheel
#include "modules.h"

namespace tolve::binding {

void populate_wheel(py::module_& m) {
  m.doc() = "Docker-based manylinux wheel building for tolve.";
}

}  // namespace tolve::binding
