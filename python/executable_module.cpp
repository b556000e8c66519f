// tolve.executable
#include "modules.h"

namespace tolve::binding {

void populate_executable(py::module_& m) { m.attr("__doc__") = py::none(); }

}  // namespace tolve::binding
