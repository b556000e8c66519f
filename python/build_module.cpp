// tolve.build
#include "modules.h"

namespace tolve::binding {

void populate_build(py::module_& m) { m.doc() = "Build management for tolve."; }

}  // namespace tolve::binding
