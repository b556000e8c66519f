// diff in tolve.config.
#include "core_call.h"
#include "modules.h"
#include "project/config_check.h"

namespace tolve::binding {

// Registers one function, diff, whose workflow and colour flags both default to off.
void bind_config_check(py::module_& m) {
  m.def(
      "diff",
      [](bool workflow, bool colour) {
        // The package's directory and version are read from the imported tolve module, and the
        // streams are flushed around the check so that C's output stays in order with Python's.
        return with_flushed_streams([&] { return diff(current_package(), workflow, colour); });
      },
      py::arg("workflow") = false, py::arg("colour") = false,
      "Check pyproject.toml, and with workflow the workflow file, against the templates;\n"
      "return the number of problems found.");
}

}  // namespace tolve::binding
