// diff in tolve.config.
#include "modules.h"

namespace tolve::binding {

void bind_config_check(py::module_&) {}

}  // namespace tolve::binding
