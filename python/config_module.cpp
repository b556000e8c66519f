// tolve.config
#include "modules.h"

namespace tolve::binding {

void populate_config(py::module_& m) {
  m.doc() = "Project configuration for tolve.";
  bind_pep440(m);
  bind_pep508(m);
  bind_config_check(m);
}

}  // namespace tolve::binding
