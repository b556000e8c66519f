// tolve.venv
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <optional>

#include "built_by_new.h"
#include "core_call.h"
#include "modules.h"
#include "quiet_run.h"
#include "virtual_env.h"

namespace tolve::binding {
namespace {

using process::CompletedProcess;

std::vector<std::string> strings(const py::args& args) {
  auto fspath = py::module_::import("os").attr("fspath");
  std::vector<std::string> result;
  result.reserve(args.size());
  for (const auto& arg : args) result.push_back(fspath(arg).cast<std::string>());
  return result;
}

std::optional<process::Environment> environment(const py::object& env) {
  if (env.is_none()) return std::nullopt;
  process::Environment result;
  for (const auto& item : env.attr("items")()) {
    auto pair = item.cast<py::tuple>();
    result.insert_or_assign(pair[0].cast<std::string>(), pair[1].cast<std::string>());
  }
  return result;
}

// Hands the text over to Python and frees the C++ copy at once, so a large
// output is held twice only while one stream is converted.
py::object take_text(std::optional<std::string>& text) {
  if (!text) return py::none();
  py::str result(*text);
  text.reset();
  return result;
}

py::object completed_process(CompletedProcess done) {
  auto record = py::module_::import("subprocess").attr("CompletedProcess");
  py::object out = take_text(done.stdout_text);
  py::object err = take_text(done.stderr_text);
  return record(py::cast(done.args), done.returncode, out, err);
}

VirtualEnvironment construct(const std::filesystem::path& path) {
  return release_gil([&] { return VirtualEnvironment(path.string()); });
}

py::object run(const VirtualEnvironment& venv, const py::args& args, const py::object& env,
               bool chronic, bool capture_output) {
  VenvRunOptions options{environment(env), chronic, capture_output};
  auto argv = strings(args);
  return completed_process(release_gil([&] { return venv.run(argv, options); }));
}

py::object quiet_run(const VirtualEnvironment&, const py::args& args, const py::object& env,
                     bool check) {
  auto argv = strings(args);
  auto environment_map = environment(env);
  return completed_process(
      release_gil([&] { return chronic(std::move(argv), std::move(environment_map), check); }));
}

py::object spinner_run(const VirtualEnvironment&, const std::string& action, const py::args& args,
                       bool chronic) {
  auto argv = strings(args);
  return completed_process(release_gil([&] { return spinner(action, std::move(argv), chronic); }));
}

// A method that runs a preparation or install step.
template <typename... Params>
auto step(void (VirtualEnvironment::*method)(Params...) const) {
  return [method](const VirtualEnvironment& venv, Params... params) {
    release_gil([&] {
      (venv.*method)(params...);
      return 0;
    });
  };
}

void install(const VirtualEnvironment& venv, const py::args& extras) {
  auto names = strings(extras);
  release_gil([&] {
    venv.install(names);
    return 0;
  });
}

}  // namespace

void populate_venv(py::module_& m) {
  m.doc() = "Virtual environment management for tolve.";

  py::list frames;
  for (auto frame : kSpinnerFrames) frames.append(py::str(frame.data(), frame.size()));
  m.attr("SPINNER_FRAMES") = frames;

  py::class_<VirtualEnvironment>(m, "VirtualEnvironment", "The project's virtual environment.",
                                 built_by_new())
      .def(py::init(&construct), py::arg("path"))
      .def_property_readonly("path", &VirtualEnvironment::path)
      .def_property_readonly("activate", &VirtualEnvironment::activate)
      .def_property_readonly("python", &VirtualEnvironment::python)
      .def_property_readonly("pip", &VirtualEnvironment::pip)
      .def_property_readonly("exists", &VirtualEnvironment::exists)
      .def("ensure", step(&VirtualEnvironment::ensure),
           "Create the virtual environment if it does not exist.")
      .def("ensure_pip", step(&VirtualEnvironment::ensure_pip), "Ensure pip is installed.")
      .def("ensure_build_tools", step(&VirtualEnvironment::ensure_build_tools),
           "Ensure build tools are installed.")
      .def("ensure_test_tools", step(&VirtualEnvironment::ensure_test_tools),
           "Ensure test tools are installed.")
      .def("ensure_lint_tools", step(&VirtualEnvironment::ensure_lint_tools), py::arg("extras"),
           "Ensure lint tools are installed.")
      .def("install", &install, "Install the project with the given extras.")
      .def("run", &run, py::arg("env") = py::none(), py::arg("chronic") = false,
           py::arg("capture_output") = false, "Run a command with the environment's python.")
      .def("_chronic", &quiet_run, py::arg("env") = py::none(), py::arg("check") = true,
           "Run a command, showing its output only when it fails.")
      .def("_spinner", &spinner_run, py::arg("action"), py::arg("chronic") = false,
           "Run a command behind a spinner.");

  m.def(
      "get_venv", [] { return construct(".venv"); }, "Get the project's virtual environment.");
}

}  // namespace tolve::binding
