#include "built_by_new.h"

namespace tolve::binding {
namespace {

namespace py = pybind11;

PyObject* new_built(PyTypeObject* type, PyObject* args, PyObject* kwargs);

// The bound class itself, for `type` or a Python subclass of it.
PyTypeObject* bound_class(PyTypeObject* type) {
  while (type->tp_base && type->tp_base->tp_new == new_built) type = type->tp_base;
  return type;
}

PyObject* new_built(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyTypeObject* bound = bound_class(type);
  PyObject* init = PyDict_GetItemString(bound->tp_dict, "__init__");
  if (!init) return PyErr_Format(PyExc_TypeError, "%s: No constructor defined!", bound->tp_name);
  auto self = py::reinterpret_steal<py::object>(bound->tp_base->tp_new(type, args, kwargs));
  if (!self) return nullptr;
  // The class's __init__ is a method held in its dictionary: it takes the
  // object as its first argument.
  Py_ssize_t count = PyTuple_GET_SIZE(args);
  py::tuple call_args(count + 1);
  call_args[0] = self;
  for (Py_ssize_t i = 0; i < count; ++i) {
    call_args[i + 1] = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(args, i));
  }
  auto done = py::reinterpret_steal<py::object>(PyObject_Call(init, call_args.ptr(), kwargs));
  if (!done) return nullptr;
  return self.release().ptr();
}

}  // namespace

py::custom_type_setup built_by_new() {
  return py::custom_type_setup([](PyHeapTypeObject* heap) { heap->ht_type.tp_new = new_built; });
}

}  // namespace tolve::binding
