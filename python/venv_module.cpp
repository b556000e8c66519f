// tolve.venv
#include "modules.h"

namespace tolve::binding {

void populate_venv(py::module_& m) {
  m.doc() = "Virtual environment management for tolve.";
}

}  // namespace tolve::binding
