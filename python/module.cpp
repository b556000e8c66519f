// The package `tolve`: its doc text, `__version__`, and the import finder
// that serves the package's other modules from this same binary.
#include <pybind11/pybind11.h>

#include "import_finder.h"
#include "modules.h"

namespace py = pybind11;

PYBIND11_MODULE(tolve, m) {
  m.doc() = "tolve - A Python module to replace Makefile workflows.";
  m.attr("__version__") = tolve::binding::package_version();
  tolve::binding::register_error_translators();
  tolve::binding::install_interrupt_check();
  tolve::binding::install_import_finder(m);
}
