/*
 * Turns a parsed TOML value into the Python values tomllib gives: scalars map directly, arrays and
 * tables become lists and dicts by recursion, and the four date and time kinds become datetime
 * objects. Those date and time conversions share the date, time and microsecond helpers, and
 * date_or_time imports datetime only when such a value is met.
 */
#include "toml_to_python.h"

namespace tolve::binding {
namespace {

namespace py = pybind11;

py::object date(const py::module_& datetime, const toml::local_date& d) {
  // The stored month counts from zero, so 11 becomes 12 for December.
  return datetime.attr("date")(d.year, d.month + 1, d.day);
}

// Python keeps microseconds; finer digits are dropped, as tomllib does.
int microseconds(const toml::local_time& t) { return t.millisecond * 1000 + t.microsecond; }

py::object time(const py::module_& datetime, const toml::local_time& t) {
  // A millisecond of 12 and a microsecond of 345 give 12345 microseconds.
  return datetime.attr("time")(t.hour, t.minute, t.second, microseconds(t));
}

py::object local_datetime(const py::module_& datetime, const toml::local_date& d,
                          const toml::local_time& t, py::object tzinfo) {
  return datetime.attr("datetime")(d.year, d.month + 1, d.day, t.hour, t.minute, t.second,
                                   microseconds(t), tzinfo);
}

py::object timezone(const py::module_& datetime, const toml::time_offset& offset) {
  // An offset of +05:30 is hour 5 and minute 30, giving timedelta(minutes=330).
  auto delta = datetime.attr("timedelta")(py::arg("minutes") = offset.hour * 60 + offset.minute);
  return datetime.attr("timezone")(delta);
}

py::object date_or_time(const TomlValue& value) {
  auto datetime = py::module_::import("datetime");
  switch (value.type()) {
    case toml::value_t::local_date:
      return date(datetime, value.as_local_date());
    case toml::value_t::local_time:
      return time(datetime, value.as_local_time());
    case toml::value_t::local_datetime: {
      const auto& dt = value.as_local_datetime();
      return local_datetime(datetime, dt.date, dt.time, py::none());
    }
    // The only date-time kind left in this default is the offset date-time, which gets a fixed
    // timezone.
    default: {
      const auto& dt = value.as_offset_datetime();
      return local_datetime(datetime, dt.date, dt.time, timezone(datetime, dt.offset));
    }
  }
}

}  // namespace

py::object to_python(const TomlValue& value) {
  switch (value.type()) {
    case toml::value_t::string:
      return py::str(value.as_string().str);
    case toml::value_t::integer:
      return py::int_(value.as_integer());
    case toml::value_t::floating:
      return py::float_(value.as_floating());
    case toml::value_t::boolean:
      return py::bool_(value.as_boolean());
    case toml::value_t::array: {
      py::list list;
      // Nested arrays and tables recurse, so values convert at any depth.
      for (const auto& item : value.as_array()) list.append(to_python(item));
      return list;
    }
    case toml::value_t::table: {
      py::dict dict;
      for (const auto& [key, item] : value.as_table()) dict[py::str(key)] = to_python(item);
      return dict;
    }
    case toml::value_t::empty:
      // An empty value becomes None.
      return py::none();
    default:
      return date_or_time(value);
  }
}

}  // namespace tolve::binding
