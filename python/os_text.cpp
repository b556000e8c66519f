/*
 * Converts operating-system text between Python and the core. os_bytes and os_bytes_each encode
 * through the path protocol and the file-system encoding, and os_str decodes the bytes back, so a
 * byte that is not valid text survives the round trip.
 */
#include "os_text.h"

namespace tolve::binding {

namespace py = pybind11;

std::string os_bytes(py::handle text) {
  auto path = py::reinterpret_steal<py::object>(PyOS_FSPath(text.ptr()));
  if (!path) throw py::error_already_set();
  py::object encoded = path;
  // PyOS_FSPath passes bytes through unchanged, so only a str needs encoding.
  if (PyUnicode_Check(path.ptr())) {
    encoded = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(path.ptr()));
    if (!encoded) throw py::error_already_set();
  }
  char* data = nullptr;
  Py_ssize_t size = 0;
  // Every value reaching here is bytes, so the call fails only on a failure already raised.
  if (PyBytes_AsStringAndSize(encoded.ptr(), &data, &size) != 0) throw py::error_already_set();
  return std::string(data, static_cast<size_t>(size));
}

std::vector<std::string> os_bytes_each(const py::args& args) {
  std::vector<std::string> result;
  result.reserve(args.size());
  for (const auto& arg : args) result.push_back(os_bytes(arg));
  return result;
}

py::str os_str(std::string_view bytes) {
  auto text = py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
  if (!text) throw py::error_already_set();
  return text;
}

}  // namespace tolve::binding
