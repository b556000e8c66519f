#include "built_by_new.h"

#include <new>
#include <vector>

#include "construction.h"

namespace tolve::binding {
namespace {

namespace py = pybind11;

PyObject* new_built(PyTypeObject* type, PyObject* args, PyObject* kwargs);

// The bound class itself, for `type` or a Python subclass of it at any depth:
// the base furthest up that is built by new_built. A subclass that defines
// __new__ has a __new__ of its own in the chain, so no nearer base will do.
PyTypeObject* bound_class(PyTypeObject* type) {
  PyTypeObject* bound = type;
  for (; type; type = type->tp_base) {
    if (type->tp_new == new_built) bound = type;
  }
  return bound;
}

// A class that subclass_freely() has made subclassable: its __init__ as
// pybind11 bound it, which builds a value into an object not yet built, and
// its blank value.
struct FreeClass {
  PyTypeObject* type;
  PyObject* build;
  BlankValue blank;
};

// Bound classes live as long as the process, and so do these.
std::vector<FreeClass>& free_classes() {
  static auto* classes = new std::vector<FreeClass>();
  return *classes;
}

const FreeClass* free_class(PyTypeObject* bound) {
  for (const auto& entry : free_classes()) {
    if (entry.type == bound) return &entry;
  }
  return nullptr;
}

// Runs `work`, which may throw, where no C++ exception may cross: false
// with the Python error set when it fails.
template <typename Work>
bool guarded(Work work) {
  try {
    work();
    return true;
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return false;
}

// `function(self, *args, **kwargs)`.
bool call_on(PyObject* function, PyObject* self, PyObject* args, PyObject* kwargs) {
  Py_ssize_t count = PyTuple_GET_SIZE(args);
  auto call_args = py::reinterpret_steal<py::object>(PyTuple_New(count + 1));
  if (!call_args) return false;
  PyTuple_SET_ITEM(call_args.ptr(), 0, Py_NewRef(self));
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyTuple_SET_ITEM(call_args.ptr(), i + 1, Py_NewRef(PyTuple_GET_ITEM(args, i)));
  }
  auto done = py::reinterpret_steal<py::object>(PyObject_Call(function, call_args.ptr(), kwargs));
  return static_cast<bool>(done);
}

PyObject* new_built(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  forget_built();
  PyTypeObject* bound = bound_class(type);
  const FreeClass* free = free_class(bound);
  PyObject* init = free ? free->build : PyDict_GetItemString(bound->tp_dict, "__init__");
  if (!init) return PyErr_Format(PyExc_TypeError, "%s: No constructor defined!", bound->tp_name);
  auto self = py::reinterpret_steal<py::object>(bound->tp_base->tp_new(type, args, kwargs));
  if (!self) return nullptr;
  if (free && construction_taken_over(type, bound)) {
    if (!guarded([&] { free->blank.place(self); })) return nullptr;
    return self.release().ptr();
  }
  if (!call_on(init, self.ptr(), args, kwargs)) return nullptr;
  if (free) note_built(self.ptr(), args, kwargs);
  return self.release().ptr();
}

// The __init__ of a class that subclass_freely() has made subclassable. The
// value is built in an object of its own and exchanged for the old one,
// which goes on living for as long as something shares it.
PyObject* init_built(PyObject* self, PyObject* args, PyObject* kwargs) {
  if (take_built(self, args, kwargs)) Py_RETURN_NONE;
  PyTypeObject* bound = bound_class(Py_TYPE(self));
  const FreeClass* free = free_class(bound);
  auto empty = py::reinterpret_steal<py::object>(PyTuple_New(0));
  if (!empty) return nullptr;
  auto built =
      py::reinterpret_steal<py::object>(bound->tp_base->tp_new(bound, empty.ptr(), nullptr));
  if (!built || !call_on(free->build, built.ptr(), args, kwargs)) return nullptr;
  if (!guarded([&] { free->blank.swap(built, self); })) return nullptr;
  Py_RETURN_NONE;
}

PyMethodDef init_built_def = {"__init__", reinterpret_cast<PyCFunction>(init_built),
                              METH_VARARGS | METH_KEYWORDS,
                              "Initialize self.  See help(type(self)) for accurate signature."};

}  // namespace

py::custom_type_setup built_by_new() {
  return py::custom_type_setup([](PyHeapTypeObject* heap) {
    heap->ht_type.tp_new = new_built;
    // One unused word past pybind11's own fields: a class larger than its
    // base by fields Python does not know is a layout of its own to Python,
    // which then moves no object between two such classes.
    heap->ht_type.tp_basicsize += static_cast<Py_ssize_t>(sizeof(PyObject*));
  });
}

void subclass_freely(py::handle cls, BlankValue blank) {
  auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  py::object build = cls.attr("__dict__")["__init__"];
  free_classes().push_back({type, build.release().ptr(), blank});
  auto init = py::reinterpret_steal<py::object>(PyDescr_NewMethod(type, &init_built_def));
  if (!init) throw py::error_already_set();
  cls.attr("__init__") = init;
}

}  // namespace tolve::binding
