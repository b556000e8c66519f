// tolve.config.Version, defined on the C API rather than through pybind11:
// versions are made, compared and sorted by the hundred thousand, and the
// generic binding's dispatch costs more than the parsing and comparing.
#pragma once

#include <pybind11/pybind11.h>

#include "pep/version.h"

namespace tolve::binding {

// Adds the type to `m` as "Version"; a text that does not parse raises
// `invalid_version`.
void add_version_type(pybind11::module_& m, pybind11::handle invalid_version);

// The version an object holds, or null when it is not a Version.
const pep::Version* as_version(pybind11::handle object);

}  // namespace tolve::binding
