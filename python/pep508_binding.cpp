// Marker, Requirement and canonicalize_name in tolve.config.
#include <pybind11/stl.h>

#include "built_by_new.h"
#include "modules.h"
#include "pep/errors.h"
#include "pep/requirement.h"

namespace tolve::binding {
namespace {

// Marker variables arrive as a dict of texts; None stands for the empty text,
// as it does for "extra" in the packaging library.
pep::Environment to_environment(const py::dict& environment) {
  pep::Environment out;
  out.reserve(environment.size());
  for (auto [key, value] : environment) {
    if (!py::isinstance<py::str>(key) || !(value.is_none() || py::isinstance<py::str>(value))) {
      throw py::type_error("marker environment entries must be texts: " +
                           py::repr(key).cast<std::string>());
    }
    out.emplace_back(key.cast<std::string>(), value.is_none() ? "" : value.cast<std::string>());
  }
  return out;
}

std::string quoted_repr(const char* type, const std::string& text) {
  return "<" + std::string(type) + "(" + py::repr(py::str(text)).cast<std::string>() + ")>";
}

void bind_marker(py::module_& m) {
  py::class_<pep::Marker>(m, "Marker", "A PEP 508 environment marker.", built_by_new())
      .def(py::init(&pep::Marker::parse), py::arg("marker"))
      .def(
          "evaluate",
          [](const pep::Marker& marker, const py::dict& environment) {
            return marker.evaluate(to_environment(environment));
          },
          py::arg("environment"),
          "Evaluates against exactly these variables; 'extra' defaults to ''.")
      .def("__str__", &pep::Marker::str)
      .def("__repr__",
           [](const pep::Marker& marker) { return quoted_repr("Marker", marker.str()); })
      .def("__hash__", [](const pep::Marker& marker) { return py::hash(py::str(marker.str())); })
      .def("__eq__", [](const pep::Marker& marker, const py::object& other) -> py::object {
        if (!py::isinstance<pep::Marker>(other))
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(marker == other.cast<const pep::Marker&>());
      });
}

void bind_requirement(py::module_& m) {
  py::class_<pep::Requirement>(m, "Requirement", "A PEP 508 requirement.", built_by_new())
      .def(py::init(&pep::Requirement::parse), py::arg("requirement_string"))
      .def_readonly("name", &pep::Requirement::name)
      .def_readonly("extras", &pep::Requirement::extras)
      .def_readonly("specifier", &pep::Requirement::specifier)
      .def_readonly("url", &pep::Requirement::url)
      .def_readonly("marker", &pep::Requirement::marker)
      .def("__str__", &pep::Requirement::str)
      .def("__repr__",
           [](const pep::Requirement& r) { return quoted_repr("Requirement", r.str()); })
      // Equal requirements may write their clauses differently, so the hash
      // leaves the clauses out.
      .def("__hash__",
           [](const pep::Requirement& r) {
             return py::hash(py::make_tuple(
                 pep::canonicalize_name(r.name), py::frozenset(py::cast(r.canonical_extras())),
                 r.url, r.marker ? py::object(py::str(r.marker->str())) : py::none()));
           })
      .def("__eq__", [](const pep::Requirement& r, const py::object& other) -> py::object {
        if (!py::isinstance<pep::Requirement>(other))
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(r == other.cast<const pep::Requirement&>());
      });
}

}  // namespace

void bind_pep508(py::module_& m) {
  bind_marker(m);
  bind_requirement(m);
  add_canonicalize_name(m);
}

}  // namespace tolve::binding
