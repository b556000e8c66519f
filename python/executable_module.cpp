// tolve.executable
#include <pybind11/stl.h>

#include "container/container.h"
#include "container/executable.h"
#include "core_call.h"
#include "modules.h"
#include "os_text.h"

namespace tolve::binding {
namespace {

// The build waits on child processes, so it runs with the GIL released, and the project layout is
// always container::kFlatProject.
void build_executable(const OsText& package, const OsText& arch, const OsText& libc,
                      const OsText& python, const std::optional<OsText>& setup,
                      const std::optional<OsText>& teardown, bool no_compress, bool lto) {
  release_gil([&] {
    executable::build_executable(package, arch, libc, python, setup, teardown, no_compress, lto,
                                 container::kFlatProject);
  });
}

}  // namespace

void populate_executable(py::module_& m) {
  py::options options;
  // Generated signatures are left out of the docstrings, and the module gets no docstring of its
  // own.
  options.disable_function_signatures();
  m.attr("__doc__") = py::none();

  m.attr("uname") = py::module_::import("os").attr("uname");
  auto wheel = py::module_::import("tolve.wheel");
  // These helpers, along with os.uname, are re-exported from tolve.wheel, which is imported while
  // this module is being filled in.
  for (const char* name :
       {"check_docker", "get_platform", "get_python_image", "get_python_interpreter"}) {
    m.attr(name) = wheel.attr(name);
  }
  m.attr("WORKAROUND_ISSUE_URL") = os_str(container::kWorkaroundIssueUrl);

  m.def("build_executable", &build_executable, py::arg("package"), py::arg("arch"), py::arg("libc"),
        py::arg("python"), py::arg("setup"), py::arg("teardown"), py::arg("no_compress"),
        py::arg("lto"));
}

}  // namespace tolve::binding
