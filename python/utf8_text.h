// Text of the packaging standards as it crosses between Python and the core:
// UTF-8, with lone surrogates passed through both ways, so that a text
// holding one is rejected as invalid rather than as a wrong argument type.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace tolve::binding {

// The UTF-8 bytes of a str; TypeError for anything else.
std::string utf8(pybind11::handle text);

// The str that UTF-8 `text` stands for.
pybind11::str from_utf8(const std::string& text);

// "<Name('text')>", as packaging writes its objects: named as the object's
// own class is, a subclass's too, with `more` after the text.
pybind11::str repr_of(pybind11::handle self, const std::string& text, const char* more = "");

}  // namespace tolve::binding
