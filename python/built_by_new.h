// Bound classes whose objects are built whole when they are made: a pybind11
// object that __init__ has not run on holds no C++ value, and every method
// would read memory that is not one (`Requirement.__new__(Requirement)`,
// `copy.copy`). Passed to py::class_, `built_by_new()` makes __new__ run the
// class's own __init__, so such an object cannot exist; the call's own
// __init__ that follows finds the object built and leaves it.
#pragma once

#include <pybind11/pybind11.h>

#include <utility>

namespace tolve::binding {

pybind11::custom_type_setup built_by_new();

// How a class whose objects are built by __new__ places and moves its values.
struct BlankValue {
  void (*place)(pybind11::handle self);                      // into an object not yet built
  void (*move)(pybind11::handle from, pybind11::handle to);  // between two built objects
};

void subclass_freely(pybind11::handle cls, BlankValue blank);

// The blank value of a type: its default value.
template <typename T>
T default_value() {
  return T();
}

// Lets `cls`, a class made with built_by_new() whose __init__ is bound, be
// subclassed as a Python class is: a subclass's __init__ may take any
// arguments, at any depth, and builds the object by calling the base's
// __init__. __new__ cannot read the arguments of an __init__ it does not
// know, so for such a subclass it makes the object whole with `blank()` (by
// default the type's default value), as
// object.__new__ ignores the arguments an overriding __init__ takes; the
// base's __init__ then builds the value from its own arguments. Where the
// class's own __init__ is the one that runs, __new__ builds from the call's
// arguments and that __init__ has nothing left to do.
template <typename T, T (*blank)() = default_value<T>, typename... Options>
void subclass_freely(pybind11::class_<T, Options...>& cls) {
  namespace py = pybind11;
  auto place = [](py::handle self) {
    auto* object = reinterpret_cast<py::detail::instance*>(self.ptr());
    auto holder = object->get_value_and_holder(py::detail::get_type_info(typeid(T)));
    holder.value_ptr() = new T(blank());
    holder.type->init_instance(object, nullptr);
  };
  auto move = [](py::handle from, py::handle to) { to.cast<T&>() = std::move(from.cast<T&>()); };
  subclass_freely(cls, BlankValue{place, move});
}

}  // namespace tolve::binding
