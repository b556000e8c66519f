// Bound classes whose objects are built whole when they are made: a pybind11
// object that __init__ has not run on holds no C++ value, and every method
// would read memory that is not one (`Requirement.__new__(Requirement)`,
// `copy.copy`). Passed to py::class_, `built_by_new()` makes __new__ run the
// class's own __init__, so such an object cannot exist; the call's own
// __init__ that follows finds the object built and leaves it. It also gives
// the class a layout of its own, so that Python refuses to move an object to
// another bound class (`obj.__class__ = Other`) or to derive one class from
// two of them: each holds a different C++ value at the same place.
#pragma once

#include <pybind11/pybind11.h>

#include <utility>

namespace tolve::binding {

pybind11::custom_type_setup built_by_new();

// How a class whose objects are built by __new__ places and exchanges its
// values.
struct BlankValue {
  void (*place)(pybind11::handle self);                  // into an object not yet built
  void (*swap)(pybind11::handle a, pybind11::handle b);  // between two built objects
};

void subclass_freely(pybind11::handle cls, BlankValue blank);

// The blank value of a type: its default value.
template <typename T>
T default_value() {
  return T();
}

// Exchanges the values of two built objects of the class bound to T, holder
// and all, so that neither value is written over: whatever shares one (a
// part handed out of it) keeps it as it was.
template <typename T, typename Holder>
void swap_values(pybind11::handle a, pybind11::handle b) {
  namespace detail = pybind11::detail;
  auto* type = detail::get_type_info(typeid(T));
  auto* first = reinterpret_cast<detail::instance*>(a.ptr());
  auto* second = reinterpret_cast<detail::instance*>(b.ptr());
  auto one = first->get_value_and_holder(type);
  auto other = second->get_value_and_holder(type);
  // pybind11 finds an object by the address of its value.
  detail::deregister_instance(first, one.value_ptr(), type);
  detail::deregister_instance(second, other.value_ptr(), type);
  std::swap(one.value_ptr(), other.value_ptr());
  std::swap(one.template holder<Holder>(), other.template holder<Holder>());
  detail::register_instance(first, one.value_ptr(), type);
  detail::register_instance(second, other.value_ptr(), type);
}

// Lets `cls`, a class made with built_by_new() whose __init__ is bound, be
// subclassed as a Python class is: a subclass's __init__ may take any
// arguments, at any depth, and builds the object by calling the base's
// __init__. __new__ cannot read the arguments of an __init__ or a __new__ it
// does not know, so for such a subclass it makes the object whole with
// `blank()` (by default the type's default value), as object.__new__ ignores
// the arguments an overriding __init__ takes; the base's __init__ then
// builds the value from its own arguments. __init__ builds the value anew
// each time it runs, except right after __new__ built it from the same
// arguments.
template <typename T, T (*blank)() = default_value<T>, typename... Options>
void subclass_freely(pybind11::class_<T, Options...>& cls) {
  namespace py = pybind11;
  using Holder = typename py::class_<T, Options...>::holder_type;
  auto place = [](py::handle self) {
    auto* object = reinterpret_cast<py::detail::instance*>(self.ptr());
    auto holder = object->get_value_and_holder(py::detail::get_type_info(typeid(T)));
    holder.value_ptr() = new T(blank());
    holder.type->init_instance(object, nullptr);
  };
  subclass_freely(cls, BlankValue{place, swap_values<T, Holder>});
}

}  // namespace tolve::binding
