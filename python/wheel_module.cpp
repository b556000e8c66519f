// tolve.wheel
#include <pybind11/stl.h>

#include "container.h"
#include "core_call.h"
#include "modules.h"
#include "wheel.h"

namespace tolve::binding {
namespace {

using OptionalText = std::optional<std::string>;

py::str text(std::string_view value) { return py::str(value.data(), value.size()); }

void build_manylinux_wheel(bool native, const std::string& arch, const std::string& libc,
                           const std::string& python, const OptionalText& setup,
                           const OptionalText& teardown) {
  release_gil([&] { wheel::build_manylinux_wheel(native, arch, libc, python, setup, teardown); });
}

void test_manylinux_wheel(const std::string& arch, const std::string& libc,
                          const std::string& python, const OptionalText& setup,
                          const OptionalText& teardown,
                          const std::optional<std::vector<std::string>>& test) {
  release_gil([&] { wheel::test_manylinux_wheel(arch, libc, python, setup, teardown, test); });
}

}  // namespace

void populate_wheel(py::module_& m) {
  py::options options;
  options.disable_function_signatures();
  m.doc() = "Docker-based manylinux wheel building for tolve.";

  m.attr("PYPA_IMAGE_PREFIX") = text(container::kPypaImagePrefix);
  m.attr("BUILDER_IMAGE") = text(container::kBuilderImage);
  m.attr("BINFMT_IMAGE") = text(container::kBinfmtImage);
  m.attr("EXTRA_INDEX_URL") = container::extra_index_url();
  m.attr("SIMPLE_INDEX_URL") = container::simple_index_url();

  m.def(
      "check_docker", [] { return release_gil(wheel::check_docker); },
      "Check if Docker is available.");
  m.def("get_python_interpreter", &wheel::get_python_interpreter, py::arg("python_version"),
        "Get the Python interpreter tag for manylinux.");
  m.def("get_manylinux_image", &wheel::get_manylinux_image, py::arg("arch"), py::arg("libc"),
        "Get the Docker image for the given architecture and libc.");
  m.def("build_manylinux_wheel", &build_manylinux_wheel, py::arg("native"), py::arg("arch"),
        py::arg("libc"), py::arg("python"), py::arg("setup"), py::arg("teardown"),
        "Build a manylinux wheel using Docker.");
  m.def(
      "find_wheel",
      [](const std::string& directory, const std::string& arch) {
        return release_gil([&] { return wheel::find_wheel(directory, arch); });
      },
      py::arg("directory"), py::arg("arch"));
  m.def("get_platform", &wheel::get_platform, py::arg("arch"));
  m.def("get_python_image", &wheel::get_python_image, py::arg("python"), py::arg("libc"));
  m.def("test_manylinux_wheel", &test_manylinux_wheel, py::arg("arch"), py::arg("libc"),
        py::arg("python"), py::arg("setup"), py::arg("teardown"), py::arg("test"),
        "Test a built manylinux wheel");
}

}  // namespace tolve::binding
