// How a bound class's __new__ and __init__ share the building of a value.
// Python's class call runs __new__ and then __init__ with the same
// arguments. __init__ must build the value every time it runs (an object may
// be initialised again, or made by a __new__ that passed nothing on), yet a
// plain class call must parse its text once: __new__ builds the value and
// notes the arguments it built from, and the __init__ that follows with
// those very objects has nothing left to do. The objects are compared, not
// the tuple and dict that carry them: a class whose __init__ is a method
// gets them in a tuple and dict of its own.
#pragma once

#include <Python.h>

namespace tolve::binding {

// Notes that `self` was just built from `args` and `kwargs`.
void note_built(PyObject* self, PyObject* args, PyObject* kwargs);

// Forgets any such note.
void forget_built();

// Whether `self` was just built from these same argument objects; either
// way the note is forgotten, so a later __init__ builds again.
bool take_built(PyObject* self, PyObject* args, PyObject* kwargs);

// Whether a subclass between `type` and `base` defines __init__ or __new__:
// it then decides what reaches the base's __init__, and the base's __new__
// cannot read a value from the arguments it is given.
bool construction_taken_over(PyTypeObject* type, PyTypeObject* base);

}  // namespace tolve::binding
