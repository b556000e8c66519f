// tolve.wheel
#include <pybind11/stl.h>

#include "container/container.h"
#include "container/wheel.h"
#include "core_call.h"
#include "modules.h"
#include "os_text.h"

namespace tolve::binding {
namespace {

using OptionalText = std::optional<OsText>;

// Passes container::kFlatProject as the last argument, which the Python signature does not expose,
// so callers cannot choose it.
void build_manylinux_wheel(bool native, const OsText& arch, const OsText& libc,
                           const OsText& python, const OptionalText& setup,
                           const OptionalText& teardown) {
  release_gil([&] {
    wheel::build_manylinux_wheel(native, arch, libc, python, setup, teardown,
                                 container::kFlatProject);
  });
}

// Runs the core wheel test through release_gil; only the list of test lines needs converting
// first.
void test_manylinux_wheel(const OsText& arch, const OsText& libc, const OsText& python,
                          const OptionalText& setup, const OptionalText& teardown,
                          const std::optional<std::vector<OsText>>& test) {
  std::optional<std::vector<std::string>> lines;
  // `lines` stays an empty optional when `test` is None, so the core can tell "no test given"
  // apart from an empty list of lines; each OsText becomes a std::string.
  if (test) lines.emplace(test->begin(), test->end());
  release_gil([&] { wheel::test_manylinux_wheel(arch, libc, python, setup, teardown, lines); });
}

// The optional result of wheel::find_wheel is returned through release_gil's return value.
std::optional<OsText> find_wheel(const OsText& directory, const OsText& arch) {
  return release_gil([&] { return wheel::find_wheel(directory, arch); });
}

// This getter and the next three forward straight to the core without going through release_gil,
// unlike the build, test, find and Docker-check calls.
OsText get_python_interpreter(const OsText& python_version) {
  return container::get_python_interpreter(python_version);
}

OsText get_manylinux_image(const OsText& arch, const OsText& libc) {
  return wheel::get_manylinux_image(arch, libc);
}

OsText get_platform(const OsText& arch) { return container::get_platform(arch); }

OsText get_python_image(const OsText& python, const OsText& libc) {
  return container::get_python_image(python, libc);
}

}  // namespace

void populate_wheel(py::module_& m) {
  // py::options is scoped: disabling signatures lasts only until `options` is destroyed at the end
  // of this function, so only the functions defined here lose pybind11's generated signature lines
  // in their docstrings.
  py::options options;
  options.disable_function_signatures();
  m.doc() = "Docker-based manylinux wheel building for tolve.";

  m.attr("PYPA_IMAGE_PREFIX") = os_str(container::kPypaImagePrefix);
  m.attr("BUILDER_IMAGE") = os_str(container::kBuilderImage);
  m.attr("BINFMT_IMAGE") = os_str(container::kBinfmtImage);
  // The two index URLs come from function calls, read once when the module is populated; later
  // changes inside the core are not seen through these attributes.
  m.attr("EXTRA_INDEX_URL") = os_str(container::extra_index_url());
  m.attr("SIMPLE_INDEX_URL") = os_str(container::simple_index_url());

  // check_docker is handed to release_gil as a plain function, and its result becomes the Python
  // return value.
  m.def(
      "check_docker", [] { return release_gil(container::check_docker); },
      "Check if Docker is available.");
  m.def("get_python_interpreter", &get_python_interpreter, py::arg("python_version"),
        "Get the Python interpreter tag for manylinux.");
  m.def("get_manylinux_image", &get_manylinux_image, py::arg("arch"), py::arg("libc"),
        "Get the Docker image for the given architecture and libc.");
  m.def("build_manylinux_wheel", &build_manylinux_wheel, py::arg("native"), py::arg("arch"),
        py::arg("libc"), py::arg("python"), py::arg("setup"), py::arg("teardown"),
        "Build a manylinux wheel using Docker.");
  m.def("find_wheel", &find_wheel, py::arg("directory"), py::arg("arch"));
  m.def("get_platform", &get_platform, py::arg("arch"));
  m.def("get_python_image", &get_python_image, py::arg("python"), py::arg("libc"));
  m.def("test_manylinux_wheel", &test_manylinux_wheel, py::arg("arch"), py::arg("libc"),
        py::arg("python"), py::arg("setup"), py::arg("teardown"), py::arg("test"),
        "Test a built manylinux wheel");
}

}  // namespace tolve::binding
