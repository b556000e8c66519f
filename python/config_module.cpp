// tolve.config
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "built_by_new.h"
#include "modules.h"
#include "os_text.h"
#include "project/project_config.h"
#include "project/requirement_coverage.h"
#include "toml_to_python.h"
#include "utf8_text.h"

namespace tolve::binding {
namespace {

// An absent value becomes None, while a present one is converted by to_python.
py::object optional_value(const std::optional<TomlValue>& value) {
  return value ? to_python(*value) : py::none();
}

// An author's name and email may each be absent on its own, and then that side of the pair is
// None.
py::object author_part(const std::optional<TomlValue>& part) { return optional_value(part); }

// Nothing searches for the file; an in-memory byte stream is parsed from its
// position to its end and left open; anything else is a path.
ProjectConfig make_config(const py::object& file) {
  if (file.is_none()) return ProjectConfig();
  // Only io.BytesIO and its subclasses are read as bytes, so any other object, such as a str,
  // bytes or os.PathLike path, is handed to os_bytes.
  if (py::isinstance(file, py::module_::import("io").attr("BytesIO"))) {
    // read() with no size takes the rest of the stream, so a stream that has already been advanced
    // is parsed from its current position.
    auto bytes = file.attr("read")().cast<py::bytes>();
    // The view points into the bytes object held by this frame, so it stays valid for the whole of
    // the from_bytes call.
    return ProjectConfig::from_bytes(std::string_view(bytes));
  }
  return ProjectConfig(std::filesystem::path(os_bytes(file)));
}

py::object authors(const ProjectConfig& config) {
  auto authors = config.authors();
  // No authors entry gives None, which Python can tell apart from an empty list for an entry that
  // lists nobody.
  if (!authors) return py::none();
  py::list list;
  for (const auto& author : *authors) {
    // Each author becomes a (name, email) tuple.
    list.append(py::make_tuple(author_part(author.name), author_part(author.email)));
  }
  return list;
}

// The member pointer picks the accessor at compile time, so each optional property gets its own
// getter while all of them share the rule that absent becomes None.
template <std::optional<TomlValue> (ProjectConfig::*property)() const>
py::object optional_property(const ProjectConfig& config) {
  return optional_value((config.*property)());
}

// A document with nothing in it: it reads no file.
ProjectConfig blank_config() { return ProjectConfig::from_bytes(""); }

void bind_project_config(py::module_& m) {
  py::class_<ProjectConfig> config(
      m, "ProjectConfig", "A read-only view of a project's pyproject.toml.", built_by_new());
  // The constructor is made from make_config, so calling ProjectConfig() with no argument passes
  // file=None.
  config.def(py::init(&make_config), py::arg("file") = py::none())
      .def_static("_find_pyproject", &find_pyproject)
      .def_property_readonly("_data", [](const ProjectConfig& c) { return to_python(c.data()); })
      .def_property_readonly("name", &optional_property<&ProjectConfig::name>)
      .def_property_readonly("description", &optional_property<&ProjectConfig::description>)
      .def_property_readonly("license", &optional_property<&ProjectConfig::license>)
      .def_property_readonly("authors", &authors)
      .def_property_readonly("version", &ProjectConfig::version)
      .def_property_readonly("tolve", [](const ProjectConfig& c) { return to_python(c.tolve()); })
      .def_property_readonly("extras", &optional_property<&ProjectConfig::extras>)
      .def_property_readonly(
          "build_system_requires",
          [](const ProjectConfig& c) { return to_python(c.build_system_requires()); })
      .def_property_readonly("build_backend", &optional_property<&ProjectConfig::build_backend>)
      .def_property_readonly("pyright_exclude", &optional_property<&ProjectConfig::pyright_exclude>)
      .def_property_readonly("ruff_exclude", &optional_property<&ProjectConfig::ruff_exclude>)
      .def_property_readonly("requires_python", &optional_property<&ProjectConfig::requires_python>)
      .def_property_readonly("minimum_python_version", &ProjectConfig::minimum_python_version);
  // blank_config is the empty document handed to subclass_freely, and it reads no file.
  subclass_freely<ProjectConfig, blank_config>(config);
}

// Each generated environment's name/value pairs become one dict keyed by name, and the dicts are
// returned in generation order.
py::list marker_environments(const Utf8Text& requires_python) {
  py::list environments;
  for (const auto& environment : generate_marker_environments(requires_python)) {
    py::dict dict;
    // If a name appears twice in one environment, the dict keeps the later value.
    for (const auto& [name, value] : environment) dict[py::str(name)] = value;
    environments.append(dict);
  }
  return environments;
}

std::vector<Utf8Text> not_satisfied(const std::vector<Utf8Text>& expected,
                                    const std::vector<Utf8Text>& actual,
                                    const Utf8Text& requires_python) {
  // The vectors are copied into the containers that requirements_not_satisfied_by takes, built
  // from iterator ranges, and its result is copied back into a vector that pybind11 turns into a
  // list.
  auto texts = requirements_not_satisfied_by({expected.begin(), expected.end()},
                                             {actual.begin(), actual.end()}, requires_python);
  return {texts.begin(), texts.end()};
}

bool markers_cover(const std::optional<pep::Marker>& expected,
                   const std::optional<pep::Marker>& actual, const Utf8Text& requires_python) {
  return marker_covers(expected, actual, requires_python);
}

// Only requirements_not_satisfied_by is public; the underscored names expose its building blocks
// for direct use.
void bind_coverage(py::module_& m) {
  m.def("requirements_not_satisfied_by", &not_satisfied, py::arg("expected"), py::arg("actual"),
        py::arg("requires_python"),
        "The text forms of the expected requirements that no actual one covers.");
  m.def("_marker_covers", &markers_cover, py::arg("exp_marker"), py::arg("act_marker"),
        py::arg("requires_python"));
  m.def("_generate_marker_environments", &marker_environments, py::arg("requires_python"));
  m.def("_specifier_covers", &specifier_covers, py::arg("exp_spec"), py::arg("act_spec"));
  m.def("_get_min_version", &get_min_version, py::arg("spec"));
}

}  // namespace

void populate_config(py::module_& m) {
  m.doc() = "Project configuration for tolve.";
  // Each exception type is created and stored only once per process, and error translation later
  // imports this module to find those stored types.
  add_pep_exception_types(m);
  bind_pep440(m);
  bind_pep508(m);
  bind_project_config(m);
  bind_coverage(m);
  bind_config_check(m);
}

}  // namespace tolve::binding
