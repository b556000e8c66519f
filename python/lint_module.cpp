// tolve.lint
#include "modules.h"

namespace tolve::binding {

void populate_lint(py::module_& m) { m.doc() = "Linting for tolve."; }

}  // namespace tolve::binding
