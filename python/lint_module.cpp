// tolve.lint
#include <pybind11/stl.h>

#include <filesystem>

#include "core_call.h"
#include "local/lint.h"
#include "local/virtual_env.h"
#include "modules.h"
#include "os_text.h"
#include "project/project_config.h"

namespace tolve::binding {
namespace {

// Read when called, as a Python function would read the module's global.
std::filesystem::path module_path() {
  // The value is looked up through the module object, so a value assigned to
  // tolve.lint.MODULE_PATH after import is the one used.
  return os_bytes(py::module_::import("tolve.lint").attr("MODULE_PATH"));
}

int run_lint(const VirtualEnvironment& venv, const ProjectConfig& config, bool fix, bool workflow,
             bool colour) {
  // The path is read while the GIL is still held, because no Python object may be touched inside
  // release_gil.
  auto path = module_path();
  return release_gil([&] { return tolve::run_lint(venv, config, fix, workflow, colour, path); });
}

py::tuple run_lint_async(const VirtualEnvironment& venv, const OsText& tool, const py::args& args) {
  // The arguments are converted to OS text before the GIL is released, for the same reason.
  auto arguments = os_bytes_each(args);
  auto path = module_path();
  StepResult result =
      release_gil([&] { return tolve::run_lint_async(venv, tool, arguments, path); });
  // The result is returned as a plain tuple of return code, standard output and standard error.
  return py::make_tuple(result.returncode, result.stdout_text, result.stderr_text);
}

// The directory holding the package directory: every module's __file__ is
// the package binary inside it.
py::object directory_above_package(const py::module_& m) {
  // The first dirname gives the package directory that holds the binary, and the second gives its
  // parent.
  auto path = py::module_::import("os.path");
  return path.attr("dirname")(path.attr("dirname")(m.attr("__file__")));
}

}  // namespace

void populate_lint(py::module_& m) {
  m.doc() = "Linting for tolve.";
  // Importing tolve.venv and tolve.config here fills them in first, so their classes and
  // SPINNER_FRAMES can be re-exported from this module.
  auto venv = py::module_::import("tolve.venv");
  m.attr("ProjectConfig") = py::module_::import("tolve.config").attr("ProjectConfig");
  m.attr("VirtualEnvironment") = venv.attr("VirtualEnvironment");
  m.attr("SPINNER_FRAMES") = venv.attr("SPINNER_FRAMES");
  m.attr("MODULE_PATH") = directory_above_package(m);
  m.def("run_lint", &run_lint, py::arg("venv"), py::arg("config"), py::arg("fix"),
        py::arg("workflow"), py::arg("colour"),
        "Run the linters concurrently; return the number of failed steps.");
  m.def("run_lint_async", &run_lint_async, py::arg("venv"), py::arg("tool"),
        "Run one lint step; return its return code, standard output and standard error.");
}

}  // namespace tolve::binding
