// tolve.cli: the command line. Loading it loads every module of the package.
#include <pybind11/stl.h>

#include "cli.h"
#include "modules.h"

namespace tolve::binding {
namespace {

// The names tolve.cli takes from the package's other modules, in the order
// in which it takes them.
void import_package_modules(py::module_& m) {
  auto package = py::module_::import("tolve");
  m.attr("__version__") = package.attr("__version__");
  const std::pair<const char*, std::vector<const char*>> imports[] = {
      {"tolve.build", {"build_sdist", "clean"}},
      {"tolve.config", {"ProjectConfig", "diff"}},
      {"tolve.executable", {"build_executable"}},
      {"tolve.lint", {"run_lint"}},
      {"tolve.venv", {"get_venv"}},
      {"tolve.wheel", {"build_manylinux_wheel", "check_docker", "test_manylinux_wheel"}},
  };
  for (const auto& [module_name, names] : imports) {
    auto module = py::module_::import(module_name);
    for (const char* name : names) {
      if (py::hasattr(module, name)) m.attr(name) = module.attr(name);
    }
  }
}

int main(py::object argv) {
  std::vector<std::string> args;
  if (argv.is_none()) {
    py::list sys_argv = py::module_::import("sys").attr("argv");
    for (size_t i = 1; i < sys_argv.size(); ++i) args.push_back(sys_argv[i].cast<std::string>());
  } else {
    args = argv.cast<std::vector<std::string>>();
  }
  flush_standard_streams();
  struct FlushOnExit {
    ~FlushOnExit() { std::fflush(stdout), std::fflush(stderr); }
  } flush_on_exit;
  return cli::main(args, current_package());
}

}  // namespace

void populate_cli(py::module_& m) {
  m.doc() = "Main CLI for tolve.";
  import_package_modules(m);
  m.def("main", &main, py::arg("argv") = py::none(), "Main entry point for tolve.");
  // The package entry takes `main` from here, so it can load only now.
  py::module_::import("tolve.__main__");
}

}  // namespace tolve::binding
