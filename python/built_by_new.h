// Bound classes whose objects are built whole when they are made: a pybind11
// object that __init__ has not run on holds no C++ value, and every method
// would read memory that is not one (`Requirement.__new__(Requirement)`,
// `copy.copy`). Passed to py::class_, this makes __new__ run the class's own
// __init__, so such an object cannot exist; the call's own __init__ that
// follows finds the object built and leaves it.
#pragma once

#include <pybind11/pybind11.h>

namespace tolve::binding {

pybind11::custom_type_setup built_by_new();

}  // namespace tolve::binding
