// Parts of a bound object's value (a requirement's marker and specifier set,
// the clauses of a set) handed to Python as objects of their own, as
// packaging hands out the objects a value is made of.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

namespace tolve::binding {

// A class whose values are shared with the parts handed out of them.
template <typename T>
using SharedClass = pybind11::class_<T, std::shared_ptr<T>>;

// `part` of the value `whole` holds, as an object that shares the ownership
// of the whole value rather than pointing into an object: the value lives on
// for as long as the part does, whatever __init__ later makes of the object
// it came from, and a change made through the part (a pre-release policy) is
// one made to the whole. While the part's object lives, it is the one given
// again for the same part.
template <typename Whole, typename Part>
pybind11::object shared_part(const std::shared_ptr<Whole>& whole, const Part& part) {
  return pybind11::cast(std::shared_ptr<Part>(whole, const_cast<Part*>(&part)));
}

}  // namespace tolve::binding
