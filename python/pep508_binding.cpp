// Marker, Requirement and canonicalize_name in tolve.config.
#include "modules.h"

namespace tolve::binding {

void bind_pep508(py::module_&) {}

}  // namespace tolve::binding
