// tolve.__main__: loaded as an ordinary module it only takes `main`; run as
// the main module, its code object (see the import finder) calls it.
#include "modules.h"

namespace tolve::binding {

void populate_main(py::module_& m) {
  m.doc() = "Entry point for python -m tolve.";
  m.attr("main") = py::module_::import("tolve.cli").attr("main");
}

}  // namespace tolve::binding
