/*
 * Converts standards text between Python str and UTF-8: utf8 encodes, from_utf8 decodes, and both
 * let lone surrogates through with surrogatepass, so the core rejects such text as invalid.
 */
#include "utf8_text.h"

namespace tolve::binding {

namespace py = pybind11;

std::string utf8(py::handle text) {
  if (!PyUnicode_Check(text.ptr())) {
    throw py::type_error("expected str, got " + std::string(Py_TYPE(text.ptr())->tp_name));
  }
  Py_ssize_t size = 0;
  // The fast path fails only when strict UTF-8 cannot hold the text, a lone surrogate; its error
  // is cleared and surrogatepass writes the surrogate as its three UTF-8 bytes.
  if (const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size)) return std::string(data, size);
  PyErr_Clear();
  auto bytes = py::reinterpret_steal<py::bytes>(
      PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
  if (!bytes) throw py::error_already_set();
  return bytes.cast<std::string>();
}

py::str from_utf8(const std::string& text) {
  auto decoded = py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogatepass"));
  if (!decoded) throw py::error_already_set();
  return decoded;
}

// The format string's {!r} quotes the text, so '1.0' gives <Name('1.0')>.
py::str repr_of(py::handle self, const std::string& text, const char* more) {
  return py::str("<{}({!r}{})>")
      .format(py::type::handle_of(self).attr("__name__"), from_utf8(text), more);
}

}  // namespace tolve::binding
