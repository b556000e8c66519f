// Version, Specifier and SpecifierSet in tolve.config, shaped like the classes
// of the same names in the `packaging` library.
#include <pybind11/stl.h>

#include "built_by_new.h"
#include "modules.h"
#include "pep/errors.h"
#include "pep/specifier.h"
#include "pep/version.h"
#include "shared_part.h"
#include "utf8_text.h"
#include "version_type.h"

namespace tolve::binding {
namespace {

// `item` is a Version or the text of one.
template <typename Clauses>
bool contains(const Clauses& clauses, py::handle item, std::optional<bool> prereleases) {
  if (PyUnicode_Check(item.ptr())) return clauses.contains(utf8(item), prereleases);
  if (const pep::Version* version = as_version(item))
    return clauses.contains(*version, prereleases);
  throw py::type_error("expected a Version or str, got " +
                       std::string(Py_TYPE(item.ptr())->tp_name));
}

// With the pre-release policy it was given.
template <typename Clauses>
py::str clauses_repr(py::handle self) {
  const auto& clauses = self.cast<const Clauses&>();
  auto prereleases = clauses.configured_prereleases();
  return repr_of(self, clauses.str(),
                 prereleases ? (*prereleases ? ", prereleases=True" : ", prereleases=False") : "");
}

// Equal to a clause or set that is the same, or to a text that reads as
// one, as packaging compares them.
template <typename Clauses>
py::object equals(const Clauses& clauses, py::handle other) {
  if (py::isinstance<Clauses>(other)) return py::bool_(clauses == other.cast<const Clauses&>());
  std::optional<std::string> text;
  if (PyUnicode_Check(other.ptr())) text = utf8(other);
  if (py::isinstance<pep::Specifier>(other)) text = other.cast<const pep::Specifier&>().str();
  if (!text) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  try {
    return py::bool_(clauses == Clauses::parse(*text));
  } catch (const pep::InvalidSpecifier&) {
    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  }
}

template <typename Clauses>
Clauses make(py::handle text, std::optional<bool> prereleases) {
  Clauses clauses = Clauses::parse(utf8(text));
  clauses.set_prereleases(prereleases);
  return clauses;
}

// What a clause and a set have alike, as packaging's Specifier and
// SpecifierSet have it: made from a text (named `text_name`) and a
// pre-release policy, written, compared and asked for versions.
template <typename Clauses>
void bind_clauses(SharedClass<Clauses>& cls, const char* text_name) {
  cls.def(py::init(&make<Clauses>), py::arg(text_name) = "", py::arg("prereleases") = py::none())
      .def_property("prereleases", &Clauses::prereleases, &Clauses::set_prereleases)
      .def("contains", &contains<Clauses>, py::arg("item"), py::arg("prereleases") = py::none())
      .def("__contains__",
           [](const Clauses& clauses, py::handle item) {
             return contains(clauses, item, std::nullopt);
           })
      .def("__str__", [](const Clauses& clauses) { return from_utf8(clauses.str()); })
      .def("__repr__", &clauses_repr<Clauses>)
      .def("__eq__", &equals<Clauses>);
}

void bind_specifiers(py::module_& m) {
  SharedClass<pep::Specifier> specifier(m, "Specifier", built_by_new());
  bind_clauses(specifier, "spec");
  specifier.def_property_readonly("operator", &pep::Specifier::op)
      .def_property_readonly("version",
                             [](const pep::Specifier& s) { return from_utf8(s.version()); })
      .def("__hash__",
           [](const pep::Specifier& s) { return py::hash(from_utf8(s.canonical_str())); });
  subclass_freely(specifier);

  SharedClass<pep::SpecifierSet> set(m, "SpecifierSet", built_by_new());
  bind_clauses(set, "specifiers");
  set.def("__iter__",
          [](const std::shared_ptr<pep::SpecifierSet>& set) {
            py::list clauses;
            for (const auto& clause : set->clauses()) clauses.append(shared_part(set, clause));
            return py::iter(clauses);
          })
      .def("__len__", [](const pep::SpecifierSet& set) { return set.clauses().size(); })
      .def("__hash__", [](const pep::SpecifierSet& set) {
        py::set clauses;
        for (const auto& clause : set.canonical_clauses()) clauses.add(from_utf8(clause));
        return py::hash(py::frozenset(clauses));
      });
  subclass_freely(set);
}

}  // namespace

void bind_pep440(py::module_& m) {
  add_version_type(m, invalid_version_type());
  bind_specifiers(m);
}

}  // namespace tolve::binding
