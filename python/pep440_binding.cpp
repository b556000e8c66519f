// Version, Specifier and SpecifierSet in tolve.config, shaped like the classes
// of the same names in the `packaging` library.
#include <pybind11/stl.h>

#include "built_by_new.h"
#include "modules.h"
#include "pep/errors.h"
#include "pep/specifier.h"
#include "pep/version.h"
#include "version_type.h"

namespace tolve::binding {
namespace {

py::exception<pep::InvalidVersion>* invalid_version_type = nullptr;
py::exception<pep::InvalidSpecifier>* invalid_specifier_type = nullptr;

// Text from Python as UTF-8. Lone surrogates pass through, so that they are
// rejected as invalid text rather than as a wrong argument type.
std::string utf8(py::handle text) {
  if (!PyUnicode_Check(text.ptr())) {
    throw py::type_error("expected str, got " + std::string(Py_TYPE(text.ptr())->tp_name));
  }
  Py_ssize_t size = 0;
  if (const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size)) return std::string(data, size);
  PyErr_Clear();
  auto bytes = py::reinterpret_steal<py::bytes>(
      PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
  if (!bytes) throw py::error_already_set();
  return bytes.cast<std::string>();
}

py::str from_utf8(const std::string& text) {
  auto decoded = py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogatepass"));
  if (!decoded) throw py::error_already_set();
  return decoded;
}

// The message Python users know: the rejected text in Python's own quoting.
void set_invalid_text(py::handle type, const char* label, const std::exception& e,
                      const std::optional<std::string>& text) {
  if (!text) {
    py::set_error(type, e.what());
    return;
  }
  py::set_error(type, py::str("{}{!r}").format(label, from_utf8(*text)));
}

void translate_invalid_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pep::InvalidVersion& e) {
    set_invalid_text(*invalid_version_type, "Invalid version: ", e, e.text);
  } catch (const pep::InvalidSpecifier& e) {
    set_invalid_text(*invalid_specifier_type, "Invalid specifier: ", e, e.text);
  }
}

// `item` is a Version or the text of one.
template <typename Clauses>
bool contains(const Clauses& clauses, py::handle item, std::optional<bool> prereleases) {
  if (PyUnicode_Check(item.ptr())) return clauses.contains(utf8(item), prereleases);
  if (const pep::Version* version = as_version(item))
    return clauses.contains(*version, prereleases);
  throw py::type_error("expected a Version or str, got " +
                       std::string(Py_TYPE(item.ptr())->tp_name));
}

py::str repr_of(const char* type, const std::string& text) {
  return py::str("<{}({!r})>").format(type, from_utf8(text));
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

void bind_specifiers(py::module_& m) {
  py::class_<pep::Specifier>(m, "Specifier", built_by_new())
      .def(py::init([](py::handle text) { return pep::Specifier::parse(utf8(text)); }),
           py::arg("spec"))
      .def_property_readonly("operator", &pep::Specifier::op)
      .def_property_readonly("version", &pep::Specifier::version)
      .def("contains", &contains<pep::Specifier>, py::arg("item"),
           py::arg("prereleases") = py::none())
      .def("__contains__",
           [](const pep::Specifier& s, py::handle item) { return contains(s, item, std::nullopt); })
      .def("__str__", &pep::Specifier::str)
      .def("__repr__", [](const pep::Specifier& s) { return repr_of("Specifier", s.str()); })
      .def("__eq__", &equals<pep::Specifier>)
      .def("__hash__",
           [](const pep::Specifier& s) { return py::hash(from_utf8(s.canonical_str())); });

  py::class_<pep::SpecifierSet>(m, "SpecifierSet", built_by_new())
      .def(py::init([](py::handle text) { return pep::SpecifierSet::parse(utf8(text)); }),
           py::arg("specifiers") = "")
      .def("__iter__",
           [](const pep::SpecifierSet& set) { return py::iter(py::cast(set.clauses())); })
      .def("__len__", [](const pep::SpecifierSet& set) { return set.clauses().size(); })
      .def("contains", &contains<pep::SpecifierSet>, py::arg("item"),
           py::arg("prereleases") = py::none())
      .def("__contains__", [](const pep::SpecifierSet& set,
                              py::handle item) { return contains(set, item, std::nullopt); })
      .def("__str__", &pep::SpecifierSet::str)
      .def("__repr__",
           [](const pep::SpecifierSet& set) { return repr_of("SpecifierSet", set.str()); })
      .def("__eq__", &equals<pep::SpecifierSet>)
      .def("__hash__", [](const pep::SpecifierSet& set) {
        py::set clauses;
        for (const auto& clause : set.canonical_clauses()) clauses.add(from_utf8(clause));
        return py::hash(py::frozenset(clauses));
      });
}

}  // namespace

void bind_pep440(py::module_& m) {
  invalid_version_type =
      &py::register_exception<pep::InvalidVersion>(m, "InvalidVersion", PyExc_ValueError);
  invalid_specifier_type =
      &py::register_exception<pep::InvalidSpecifier>(m, "InvalidSpecifier", PyExc_ValueError);
  // Registered last, so it is tried before the plain translators above.
  py::register_exception_translator(translate_invalid_text);
  add_version_type(m, *invalid_version_type);
  bind_specifiers(m);
}

}  // namespace tolve::binding
