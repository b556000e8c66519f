// Text of the operating system as it crosses between Python and the core:
// command-line arguments, paths and file names, environment values, and
// anything bound for a child's argument vector or script. Python hands such
// text over as str with each undecodable byte kept as a surrogate escape
// ('\udcff' for 0xff); the core works on the bytes the text stands for. The
// conversion is os.fsencode's one way and os.fsdecode's the other, so any
// text reaches a child byte for byte and comes back as the same str.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolve::binding {

// The bytes of str, bytes or an os.PathLike, as os.fsencode gives them.
// Raises what os.fsencode raises (TypeError, UnicodeEncodeError).
std::string os_bytes(pybind11::handle text);

// The bytes of each of a call's positional arguments.
std::vector<std::string> os_bytes_each(const pybind11::args& args);

// The str that os.fsdecode gives for `bytes`.
pybind11::str os_str(std::string_view bytes);

// A parameter or result that is operating-system text: as a bound function's
// parameter it takes what os.fsencode takes, as a result it is a str. Being
// a std::string, it passes straight to the core, and a list of them converts
// to a list of strings by its iterators.
struct OsText : std::string {
  OsText() = default;
  OsText(std::string bytes) : std::string(std::move(bytes)) {}
};

}  // namespace tolve::binding

namespace pybind11::detail {

template <>
struct type_caster<tolve::binding::OsText> {
  PYBIND11_TYPE_CASTER(tolve::binding::OsText, const_name("str"));

  // Anything os.fsencode refuses for its type is no match, so the caller
  // gets the usual report of incompatible arguments.
  bool load(handle source, bool) {
    if (!PyUnicode_Check(source.ptr()) && !PyBytes_Check(source.ptr()) &&
        !PyObject_HasAttrString(source.ptr(), "__fspath__")) {
      return false;
    }
    value = tolve::binding::os_bytes(source);
    return true;
  }

  static handle cast(const tolve::binding::OsText& text, return_value_policy, handle) {
    return tolve::binding::os_str(text).release();
  }
};

}  // namespace pybind11::detail
