#include "import_finder.h"

#include <string_view>

#include "built_by_new.h"
#include "modules.h"

namespace tolve::binding {
namespace {

// runpy executes a module as __main__ from its code object, so the two
// modules that can be run that way also carry a short source text.
constexpr const char* kMainSource = R"(
"""Entry point for python -m tolve."""
from tolve.cli import main

if __name__ == "__main__":
    raise SystemExit(main())
)";

constexpr const char* kCliSource = R"(
"""Main CLI for tolve."""
from tolve.cli import main

if __name__ == "__main__":
    raise SystemExit(main())
)";

struct ModuleEntry {
  std::string_view name;
  void (*populate)(py::module_&);
  const char* main_source;
};

constexpr ModuleEntry kModules[] = {
    {"tolve.__main__", populate_main, kMainSource},
    {"tolve.build", populate_build, nullptr},
    {"tolve.cli", populate_cli, kCliSource},
    {"tolve.config", populate_config, nullptr},
    {"tolve.executable", populate_executable, nullptr},
    {"tolve.lint", populate_lint, nullptr},
    {"tolve.venv", populate_venv, nullptr},
    {"tolve.wheel", populate_wheel, nullptr},
};

const ModuleEntry* find_entry(std::string_view name) {
  for (const auto& entry : kModules) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The package's own file: __file__ is set only once the package's init
// function has returned, so it is looked up when a module is asked for.
py::object package_origin() { return py::module_::import("tolve").attr("__file__"); }

class ModuleFinder {
 public:
  py::object find_spec(const std::string& fullname, py::object, py::object) {
    if (!find_entry(fullname)) return py::none();
    // ModuleSpec of the import system itself: importlib.machinery would be
    // one more module to load.
    auto bootstrap = py::module_::import("_frozen_importlib");
    auto spec = bootstrap.attr("ModuleSpec")(fullname, py::cast(this),
                                             py::arg("origin") = package_origin());
    // Every module lives in the package's binary, so each one's __file__
    // names it, and paths derived from __file__ resolve as for the package.
    spec.attr("has_location") = true;
    return spec;
  }

  py::object create_module(py::object) { return py::none(); }

  void exec_module(py::module_ module) {
    auto name = module.attr("__name__").cast<std::string>();
    const ModuleEntry* entry = find_entry(name);
    if (!entry) throw py::import_error("tolve cannot load " + name);
    entry->populate(module);
  }

  py::object get_code(const std::string& fullname) {
    const ModuleEntry* entry = find_entry(fullname);
    if (!entry || !entry->main_source) return py::none();
    // Compiled through the C API: the compile() builtin first sets up the
    // ast module's types (about a millisecond), which nothing here needs.
    auto code = py::reinterpret_steal<py::object>(Py_CompileStringObject(
        entry->main_source, package_origin().ptr(), Py_file_input, nullptr, -1));
    if (!code) throw py::error_already_set();
    return code;
  }

  py::object get_source(const std::string& fullname) {
    const ModuleEntry* entry = find_entry(fullname);
    if (!entry || !entry->main_source) return py::none();
    return py::str(entry->main_source);
  }

  bool is_package(const std::string&) { return false; }
};

}  // namespace

void install_import_finder(py::module_& package) {
  py::class_<ModuleFinder>(package, "_ModuleFinder", built_by_new())
      .def("find_spec", &ModuleFinder::find_spec, py::arg("fullname"), py::arg("path"),
           py::arg("target") = py::none())
      .def("create_module", &ModuleFinder::create_module)
      .def("exec_module", &ModuleFinder::exec_module)
      .def("get_code", &ModuleFinder::get_code)
      .def("get_source", &ModuleFinder::get_source)
      .def("is_package", &ModuleFinder::is_package);
  auto finder = py::cast(ModuleFinder());
  py::module_::import("sys").attr("meta_path").attr("insert")(0, finder);
}

}  // namespace tolve::binding
