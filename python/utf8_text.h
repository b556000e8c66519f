// Text of the packaging standards as it crosses between Python and the core:
// UTF-8, with lone surrogates passed through both ways, so that a text
// holding one is rejected as invalid rather than as a wrong argument type.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace tolve::binding {

// The UTF-8 bytes of a str; TypeError for anything else.
std::string utf8(pybind11::handle text);

// The str that UTF-8 `text` stands for.
pybind11::str from_utf8(const std::string& text);

// "<Name('text')>", as packaging writes its objects: named as the object's
// own class is, a subclass's too, with `more` after the text.
pybind11::str repr_of(pybind11::handle self, const std::string& text, const char* more = "");

// A parameter or result that is a standard's text (a requirement, a
// specifier set): as a parameter it takes any str as the classes' own
// constructors do, as a result it is the str it stands for. Being a
// std::string, it passes straight to the core.
struct Utf8Text : std::string {
  Utf8Text() = default;
  Utf8Text(std::string bytes) : std::string(std::move(bytes)) {}
};

}  // namespace tolve::binding

namespace pybind11::detail {

template <>
struct type_caster<tolve::binding::Utf8Text> {
  PYBIND11_TYPE_CASTER(tolve::binding::Utf8Text, const_name("str"));

  bool load(handle source, bool) {
    if (!PyUnicode_Check(source.ptr())) return false;
    value = tolve::binding::utf8(source);
    return true;
  }

  static handle cast(const tolve::binding::Utf8Text& text, return_value_policy, handle) {
    return tolve::binding::from_utf8(text).release();
  }
};

}  // namespace pybind11::detail
