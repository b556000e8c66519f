// Marker, Requirement and canonicalize_name in tolve.config.
#include <pybind11/stl.h>

#include "built_by_new.h"
#include "modules.h"
#include "pep/errors.h"
#include "pep/requirement.h"
#include "shared_part.h"
#include "utf8_text.h"

namespace tolve::binding {
namespace {

// Marker variables arrive as a dict of texts; None stands for the empty text,
// as it does for "extra" in the packaging library. They cross as the
// marker's own text does, so that the two sides always compare alike.
pep::Environment to_environment(const py::dict& environment) {
  pep::Environment out;
  out.reserve(environment.size());
  // Each entry is checked before it is converted, so a key or value that is not a text raises
  // TypeError naming the key rather than failing inside utf8.
  for (auto [key, value] : environment) {
    if (!py::isinstance<py::str>(key) || !(value.is_none() || py::isinstance<py::str>(value))) {
      throw py::type_error("marker environment entries must be texts: " +
                           py::repr(key).cast<std::string>());
    }
    // None becomes the empty text, so {'extra': None} evaluates as {'extra': ''} does.
    out.emplace_back(utf8(key), value.is_none() ? "" : utf8(value));
  }
  return out;
}

// An absent text becomes None rather than an empty str, so a requirement with no URL reports url
// as None.
py::object optional_text(const std::optional<std::string>& text) {
  return text ? py::object(from_utf8(*text)) : py::none();
}

void bind_marker(py::module_& m) {
  SharedClass<pep::Marker> marker(m, "Marker", "A PEP 508 environment marker.", built_by_new());
  // A non-str argument raises TypeError from utf8 before any parsing.
  marker.def(py::init([](py::handle text) { return pep::Marker::parse(utf8(text)); }),
             py::arg("marker"))
      .def(
          "evaluate",
          [](const pep::Marker& marker, const py::dict& environment) {
            // Only the variables in the dict reach the evaluation; nothing is filled in from the
            // running interpreter.
            return marker.evaluate(to_environment(environment));
          },
          py::arg("environment"),
          "Evaluates against exactly these variables; 'extra' defaults to ''.")
      .def("__str__", [](const pep::Marker& marker) { return from_utf8(marker.str()); })
      .def("__repr__",
           [](py::handle self) {
             return repr_of(self, self.cast<const pep::Marker&>().str());
           })
      .def("__hash__", [](const pep::Marker& marker) { return py::hash(from_utf8(marker.str())); })
      .def("__eq__", [](const pep::Marker& marker, const py::object& other) -> py::object {
        // Returning NotImplemented lets Python try the other operand and fall back to identity, so
        // comparing a Marker with a str gives False rather than raising.
        if (!py::isinstance<pep::Marker>(other))
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        return py::bool_(marker == other.cast<const pep::Marker&>());
      });
  subclass_freely(marker);
}

void bind_requirement(py::module_& m) {
  SharedClass<pep::Requirement> requirement(m, "Requirement", "A PEP 508 requirement.",
                                            built_by_new());
  requirement
      .def(py::init([](py::handle text) { return pep::Requirement::parse(utf8(text)); }),
           py::arg("requirement_string"))
      .def_readonly("name", &pep::Requirement::name)
      .def_readonly("extras", &pep::Requirement::extras)
      .def_property_readonly("specifier",
                             [](const std::shared_ptr<pep::Requirement>& r) {
                               // The set shares ownership of the requirement, so setting
                               // prereleases on it changes the requirement's own set, and repeated
                               // reads give the same object while it lives.
                               return shared_part(r, r->specifier);
                             })
      .def_property_readonly("url", [](const pep::Requirement& r) { return optional_text(r.url); })
      .def_property_readonly("marker",
                             [](const std::shared_ptr<pep::Requirement>& r) {
                               // With no marker the property is None; otherwise the marker is
                               // handed out as the specifier is.
                               return r->marker ? shared_part(r, *r->marker) : py::none();
                             })
      .def("__str__", [](const pep::Requirement& r) { return from_utf8(r.str()); })
      .def("__repr__",
           [](py::handle self) {
             return repr_of(self, self.cast<const pep::Requirement&>().str());
           })
      // What equality compares; the specifier set hashes equal sets alike
      // however their clauses are written ("==1.0" and "==1").
      .def("__hash__",
           [](const pep::Requirement& r) {
             // Extras go in as a frozenset, so their order does not change the hash, and the name
             // is canonicalized, so names that canonicalize alike hash alike.
             return py::hash(py::make_tuple(
                 pep::canonicalize_name(r.name), py::frozenset(py::cast(r.canonical_extras())),
                 py::cast(r.specifier), optional_text(r.url),
                 r.marker ? py::object(from_utf8(r.marker->str())) : py::none()));
           })
      .def("__eq__", [](const pep::Requirement& r, const py::object& other) -> py::object {
        if (!py::isinstance<pep::Requirement>(other))
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        // Any other type gets NotImplemented, as for Marker.
        return py::bool_(r == other.cast<const pep::Requirement&>());
      });
  subclass_freely(requirement);
}

}  // namespace

void bind_pep508(py::module_& m) {
  bind_marker(m);
  bind_requirement(m);
  add_canonicalize_name(m);
}

}  // namespace tolve::binding
