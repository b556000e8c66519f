// TOML values as the plain Python values that tomllib gives.
#pragma once

#include <pybind11/pybind11.h>

#include "toml/toml_value.h"

namespace tolve::binding {

// str, int, float, bool, datetime.datetime (with a timezone for an offset
// date-time), datetime.date, datetime.time, list, or dict in file order.
pybind11::object to_python(const TomlValue& value);

}  // namespace tolve::binding
