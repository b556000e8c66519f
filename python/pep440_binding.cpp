// Version, Specifier and SpecifierSet in tolve.config.
#include "modules.h"

namespace tolve::binding {

void bind_pep440(py::module_&) {}

}  // namespace tolve::binding
