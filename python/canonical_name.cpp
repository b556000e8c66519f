// canonicalize_name in tolve.config, on the C API: it is called once for
// every name of every requirement, and the generic binding's call costs ten
// times the work.
#include <algorithm>
#include <new>
#include <string>

#include "modules.h"
#include "pep/requirement.h"
#include "utf8_text.h"

namespace tolve::binding {
namespace {

PyObject* canonicalize_ascii(PyObject* name) {
  std::string_view text(static_cast<const char*>(PyUnicode_DATA(name)),
                        static_cast<std::size_t>(PyUnicode_GET_LENGTH(name)));
  // A name already canonical, the common case, is handed back itself.
  if (pep::is_canonical_ascii_name(text) && PyUnicode_CheckExact(name)) return Py_NewRef(name);
  char small[64];
  char* out = text.size() <= sizeof small ? small : static_cast<char*>(PyMem_Malloc(text.size()));
  if (!out) return PyErr_NoMemory();
  std::size_t length = pep::canonicalize_ascii_name(text, out);
  PyObject* result = PyUnicode_New(static_cast<Py_ssize_t>(length), 127);
  if (result) std::copy(out, out + length, static_cast<char*>(PyUnicode_DATA(result)));
  if (out != small) PyMem_Free(out);
  return result;
}

// Beyond ASCII, lower case needs the core's Unicode tables. A lone
// surrogate passes through, as any character with no case does.
PyObject* canonicalize_text(PyObject* name) {
  try {
    return from_utf8(pep::canonicalize_name(utf8(name))).release().ptr();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (py::error_already_set& e) {
    e.restore();
    return nullptr;
  }
}

PyObject* canonicalize(PyObject* name) {
  if (!PyUnicode_Check(name)) {
    return PyErr_Format(PyExc_TypeError, "expected str, got %s", Py_TYPE(name)->tp_name);
  }
  return PyUnicode_IS_ASCII(name) ? canonicalize_ascii(name) : canonicalize_text(name);
}

PyObject* canonicalize_name(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (nargs == 1 && !kwnames) return canonicalize(args[0]);
  bool by_name = nargs == 0 && kwnames && PyTuple_GET_SIZE(kwnames) == 1 &&
                 PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(kwnames, 0), "name") == 0;
  if (by_name) return canonicalize(args[0]);
  return PyErr_Format(PyExc_TypeError, "canonicalize_name() takes exactly one argument, name");
}

PyMethodDef canonicalize_name_def = {
    "canonicalize_name",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(canonicalize_name)),
    METH_FASTCALL | METH_KEYWORDS,
    "canonicalize_name(name)\n--\n\n"
    "The name in lower case with every run of '-', '_' and '.' made one '-'."};

}  // namespace

void add_canonicalize_name(py::module_& m) {
  auto function = py::reinterpret_steal<py::object>(
      PyCFunction_NewEx(&canonicalize_name_def, nullptr, m.attr("__name__").ptr()));
  if (!function) throw py::error_already_set();
  m.attr("canonicalize_name") = function;
}

}  // namespace tolve::binding
