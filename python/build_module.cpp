// tolve.build
#include "core_call.h"
#include "local/build.h"
#include "local/clean.h"
#include "local/virtual_env.h"
#include "modules.h"

namespace tolve::binding {
namespace {

constexpr const char* kBuildSdistDoc = R"(Build a source distribution.

Args:
    venv: VirtualEnvironment instance.)";

}  // namespace

void populate_build(py::module_& m) {
  py::options options;
  // The docstrings below are shown as given, without generated signatures; the options object
  // restores this on return.
  options.disable_function_signatures();
  m.doc() = "Build management for tolve.";
  m.def(
      "build_sdist",
      [](const VirtualEnvironment& venv) { release_gil([&] { build_sdist(venv); }); },
      py::arg("venv"), kBuildSdistDoc);
  m.def(
      "clean", [] { release_gil(clean); }, "Remove build artifacts.");
}

}  // namespace tolve::binding
