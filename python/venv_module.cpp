// tolve.venv
#include <pybind11/stl.h>

#include <optional>

#include "built_by_new.h"
#include "core_call.h"
#include "local/quiet_run.h"
#include "local/virtual_env.h"
#include "modules.h"
#include "os_text.h"

namespace tolve::binding {
namespace {

using process::CompletedProcess;

// None leaves the environment unset for the core; any object with items() is read, each key and
// value encoded as os.fsencode would, and a key met twice keeps its later value.
std::optional<process::Environment> environment(const py::object& env) {
  if (env.is_none()) return std::nullopt;
  process::Environment result;
  for (const auto& item : env.attr("items")()) {
    auto pair = item.cast<py::tuple>();
    result.insert_or_assign(os_bytes(pair[0]), os_bytes(pair[1]));
  }
  return result;
}

// Hands the text over to Python and frees the C++ copy at once, so a large
// output is held twice only while one stream is converted.
py::object take_text(std::optional<std::string>& text) {
  // An output that was not captured stays None, as subprocess reports it.
  if (!text) return py::none();
  py::str result(*text);
  text.reset();
  return result;
}

// The record is built positionally as subprocess.CompletedProcess(args, returncode, stdout,
// stderr); the arguments go back through OsText as str.
py::object completed_process(CompletedProcess done) {
  auto record = py::module_::import("subprocess").attr("CompletedProcess");
  py::object out = take_text(done.stdout_text);
  py::object err = take_text(done.stderr_text);
  auto args = std::vector<OsText>(done.args.begin(), done.args.end());
  return record(args, done.returncode, out, err);
}

VirtualEnvironment construct(const OsText& path) {
  // Building the environment is a core call that may run child processes, so it runs with the GIL
  // released.
  return release_gil([&] { return VirtualEnvironment(path); });
}

py::object run(const VirtualEnvironment& venv, const py::args& args, const py::object& env,
               bool chronic, bool capture_output) {
  // The fields are filled in declaration order: environment, chronic, then capture_output.
  VenvRunOptions options{environment(env), chronic, capture_output};
  // Arguments are converted while the GIL is still held, since os_bytes calls into Python.
  auto argv = os_bytes_each(args);
  return completed_process(release_gil([&] { return venv.run(argv, options); }));
}

// The environment object is not used: the command goes to the core's chronic with the given env
// and check.
py::object quiet_run(const VirtualEnvironment&, const py::args& args, const py::object& env,
                     bool check) {
  // Converting before release_gil matters, because the lambda runs without the GIL and may not
  // touch Python objects.
  auto argv = os_bytes_each(args);
  auto environment_map = environment(env);
  return completed_process(
      release_gil([&] { return chronic(std::move(argv), std::move(environment_map), check); }));
}

py::object spinner_run(const VirtualEnvironment&, const OsText& action, const py::args& args,
                       bool chronic) {
  auto argv = os_bytes_each(args);
  // The action text and arguments are already bytes, so the lambda needs nothing from Python.
  return completed_process(release_gil([&] { return spinner(action, std::move(argv), chronic); }));
}

// A method that runs a preparation or install step.
auto step(void (VirtualEnvironment::*method)() const) {
  // The step's result is discarded, so the bound method returns None.
  return [method](const VirtualEnvironment& venv) { release_gil([&] { (venv.*method)(); }); };
}

// A path of the environment, for Python.
auto path_of(const std::string& (VirtualEnvironment::*path)() const) {
  // The path is copied into an OsText, so Python gets a str decoded as os.fsdecode would.
  return [path](const VirtualEnvironment& venv) { return OsText((venv.*path)()); };
}

void ensure_lint_tools(const VirtualEnvironment& venv, const std::vector<OsText>& extras) {
  // The extras are copied into plain strings, the type the core's ensure_lint_tools takes.
  std::vector<std::string> names(extras.begin(), extras.end());
  release_gil([&] { venv.ensure_lint_tools(names); });
}

void install(const VirtualEnvironment& venv, const py::args& extras) {
  // Each positional argument names one extra, encoded before the GIL is released.
  auto names = os_bytes_each(extras);
  release_gil([&] { venv.install(names); });
}

}  // namespace

void populate_venv(py::module_& m) {
  m.doc() = "Virtual environment management for tolve.";

  py::list frames;
  // Each frame becomes a str decoded from its UTF-8 bytes.
  for (auto frame : kSpinnerFrames) frames.append(py::str(frame.data(), frame.size()));
  m.attr("SPINNER_FRAMES") = frames;

  py::class_<VirtualEnvironment>(m, "VirtualEnvironment", "The project's virtual environment.",
                                 built_by_new())
      .def(py::init(&construct), py::arg("path"))
      .def_property_readonly("path", path_of(&VirtualEnvironment::path))
      .def_property_readonly("activate", path_of(&VirtualEnvironment::activate))
      .def_property_readonly("python", path_of(&VirtualEnvironment::python))
      .def_property_readonly("pip", path_of(&VirtualEnvironment::pip))
      .def_property_readonly("exists", &VirtualEnvironment::exists)
      .def("ensure", step(&VirtualEnvironment::ensure),
           "Create the virtual environment if it does not exist.")
      .def("ensure_pip", step(&VirtualEnvironment::ensure_pip), "Ensure pip is installed.")
      .def("ensure_build_tools", step(&VirtualEnvironment::ensure_build_tools),
           "Ensure build tools are installed.")
      .def("ensure_test_tools", step(&VirtualEnvironment::ensure_test_tools),
           "Ensure test tools are installed.")
      .def("ensure_lint_tools", &ensure_lint_tools, py::arg("extras"),
           "Ensure lint tools are installed.")
      .def("install", &install, "Install the project with the given extras.")
      .def("run", &run, py::arg("env") = py::none(), py::arg("chronic") = false,
           py::arg("capture_output") = false, "Run a command with the environment's python.")
      .def("_chronic", &quiet_run, py::arg("env") = py::none(), py::arg("check") = true,
           "Run a command, showing its output only when it fails.")
      .def("_spinner", &spinner_run, py::arg("action"), py::arg("chronic") = false,
           "Run a command behind a spinner.");

  // The same as VirtualEnvironment('.venv'), with the GIL released while it is built.
  m.def(
      "get_venv", [] { return construct(OsText(".venv")); },
      "Get the project's virtual environment.");
}

}  // namespace tolve::binding
