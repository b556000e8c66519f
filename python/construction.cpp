#include "construction.h"

namespace tolve::binding {
namespace {

// The last value built by a __new__ on this thread. The object and the
// argument objects are held, so that no other object can take their
// addresses while the note stands: a part handed out later at a freed
// object's address must not pass for it. The note is kept by the thread for
// as long as it lives, so it holds plain references rather than objects that
// would be released after the interpreter has gone.
struct Note {
  PyObject* self = nullptr;  // compared only, never read
  PyObject* args = nullptr;
  PyObject* kwargs = nullptr;
};

thread_local Note note;

bool same_positions(PyObject* noted, PyObject* args) {
  Py_ssize_t count = PyTuple_GET_SIZE(noted);
  if (PyTuple_GET_SIZE(args) != count) return false;
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (PyTuple_GET_ITEM(noted, i) != PyTuple_GET_ITEM(args, i)) return false;
  }
  return true;
}

Py_ssize_t size_of(PyObject* kwargs) { return kwargs ? PyDict_GET_SIZE(kwargs) : 0; }

// A lookup that fails (a name of a str subclass whose comparison raises)
// only means that the value is built again, where the error shows.
bool same_names(PyObject* noted, PyObject* kwargs) {
  if (size_of(noted) != size_of(kwargs)) return false;
  Py_ssize_t position = 0;
  PyObject* name = nullptr;
  PyObject* value = nullptr;
  while (noted && PyDict_Next(noted, &position, &name, &value)) {
    PyObject* given = PyDict_GetItemWithError(kwargs, name);
    if (!given) PyErr_Clear();
    if (given != value) return false;
  }
  return true;
}

// Takes the note down before anything it held is released: releasing an
// object, or comparing one, may run Python code that builds a value itself.
Note take_note() {
  Note taken = note;
  note = Note{};
  return taken;
}

void release(Note& taken) {
  Py_XDECREF(taken.self);
  Py_XDECREF(taken.args);
  Py_XDECREF(taken.kwargs);
}

}  // namespace

void forget_built() {
  Note taken = take_note();
  release(taken);
}

void note_built(PyObject* self, PyObject* args, PyObject* kwargs) {
  Note taken = take_note();
  note = {Py_NewRef(self), Py_NewRef(args), Py_XNewRef(kwargs)};
  release(taken);
}

bool take_built(PyObject* self, PyObject* args, PyObject* kwargs) {
  Note taken = take_note();
  bool same =
      taken.self == self && same_positions(taken.args, args) && same_names(taken.kwargs, kwargs);
  release(taken);
  return same;
}

bool construction_taken_over(PyTypeObject* type, PyTypeObject* base) {
  static PyObject* init = PyUnicode_InternFromString("__init__");
  static PyObject* make = PyUnicode_InternFromString("__new__");
  return _PyType_Lookup(type, init) != _PyType_Lookup(base, init) ||
         _PyType_Lookup(type, make) != _PyType_Lookup(base, make);
}

}  // namespace tolve::binding
