#pragma once

#include <pybind11/pybind11.h>

namespace tolve::binding {

// Puts a finder at the front of sys.meta_path that loads tolve.cli,
// tolve.config and the package's other modules from this binary.
void install_import_finder(pybind11::module_& package);

}  // namespace tolve::binding
