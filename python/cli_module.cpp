// tolve.cli: the command line. Loading it loads every module of the package.
#include <pybind11/stl.h>

#include "cli/arg_parser.h"
#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/prompt.h"
#include "core_call.h"
#include "modules.h"
#include "os_text.h"
#include "project/project_config.h"
#include "system/errors.h"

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
      m.attr(name) = module.attr(name);
    }
  }
}

// The attributes a handler may read from its `args` object.
const std::pair<const char*, cli::Field> kArgFields[] = {
    {"directory", &Args::directory},
    {"command", &Args::command},
    {"extras", &Args::extras},
    {"wheel", &Args::wheel},
    {"arch", &Args::arch},
    {"libc", &Args::libc},
    {"python", &Args::python},
    {"setup", &Args::setup},
    {"teardown", &Args::teardown},
    {"path", &Args::path},
    {"sdist", &Args::sdist},
    {"native_wheel", &Args::native_wheel},
    {"executable", &Args::executable},
    {"no_compress", &Args::no_compress},
    {"no_lto", &Args::no_lto},
    {"fix", &Args::fix},
    {"workflow", &Args::workflow},
    {"colour", &Args::colour},
    {"name", &Args::name},
    {"description", &Args::description},
    {"author_name", &Args::author_name},
    {"author_email", &Args::author_email},
    {"license", &Args::license},
};

// lint and config-diff refuse a value of these that is not a bool, as the
// command line never gives one; other flags take the value's truth.
bool is_checked_flag(std::string_view name) {
  return name == "fix" || name == "workflow" || name == "colour";
}

// The texts of the command line are operating-system text.
void assign(std::string& field, py::handle value) { field = value.cast<OsText>(); }

void assign(std::optional<std::string>& field, py::handle value) {
  field = value.cast<std::optional<OsText>>();
}

void assign(std::vector<std::string>& field, py::handle value) {
  auto texts = value.cast<std::vector<OsText>>();
  field.assign(texts.begin(), texts.end());
}

void set_field(Args& args, const char* name, const cli::Field& field, py::handle value) {
  std::visit(
      [&](auto member) {
        using Member = decltype(member);
        if constexpr (std::is_same_v<Member, bool Args::*>) {
          if (is_checked_flag(name) && !py::isinstance<py::bool_>(value)) throw AssertionFailed("");
          args.*member = py::bool_(py::reinterpret_borrow<py::object>(value));
        } else if constexpr (!std::is_same_v<Member, std::monostate>) {
          assign(args.*member, value);
        }
      },
      field);
}

// Any object with the command's fields as attributes (an argparse or
// SimpleNamespace); attributes it lacks keep their command-line defaults.
Args to_args(py::handle object, const char* command) {
  Args args;
  args.command = command;
  for (const auto& [name, field] : kArgFields) {
    if (py::hasattr(object, name)) set_field(args, name, field, object.attr(name));
  }
  return args;
}

// The parser handed to a handler called from Python: its usage is the
// object's format_usage() when it has one (an argparse parser), else the
// tool's own top-level usage.
class PythonParser : public Parser {
 public:
  explicit PythonParser(py::object parser) : parser_(std::move(parser)), own_(current_package()) {}
  const Package& package() const override { return own_.package(); }
  std::string usage() const override {
    if (py::hasattr(parser_, "format_usage")) return parser_.attr("format_usage")().cast<OsText>();
    return own_.usage();
  }

 private:
  py::object parser_;
  cli::TopLevelParser own_;
};

using Handler = int (*)(const Args&, const Parser&);

void def_handler(py::module_& m, const char* function, const char* command, Handler handler,
                 const char* args_name, const char* parser_name, const char* doc) {
  m.def(
      function,
      [command, handler](py::object args, py::object parser) {
        const Args converted = to_args(args, command);
        const PythonParser python_parser(std::move(parser));
        return with_flushed_streams([&] { return handler(converted, python_parser); });
      },
      py::arg(args_name), py::arg(parser_name), doc);
}

std::optional<OsText> get_arg(const std::optional<OsText>& value, const OsText& prompt) {
  return with_flushed_streams([&] { return tolve::get_arg(value, prompt); });
}

py::object validate_extras(py::object config, py::object extras) {
  std::vector<std::string> names;
  assign(names, extras);
  tolve::validate_extras(py::cast<const ProjectConfig&>(config), names);
  return extras;
}

// The command line without the program name: `argv` as given, or sys.argv
// without its first entry.
std::vector<std::string> arguments(py::object argv) {
  std::vector<std::string> args;
  if (argv.is_none()) {
    py::list sys_argv = py::module_::import("sys").attr("argv");
    argv = sys_argv[py::slice(1, static_cast<py::ssize_t>(sys_argv.size()), 1)];
  }
  assign(args, argv);
  return args;
}

int main(py::object argv) {
  auto args = arguments(std::move(argv));
  return with_flushed_streams([&] { return cli::main(args, current_package()); });
}

constexpr const char* kValidateExtrasDoc = R"(Validate that extras are defined in pyproject.toml.

Args:
    config: ProjectConfig instance.
    extras: List of extra names provided by user.

Returns:
    List of validated extra names.

Raises:
    ValueError: If an extra is not defined in pyproject.toml.)";

}  // namespace

void populate_cli(py::module_& m) {
  py::options options;
  options.disable_function_signatures();
  m.doc() = "Main CLI for tolve.";
  import_package_modules(m);
  m.def("validate_extras", &validate_extras, py::arg("config"), py::arg("extras"),
        kValidateExtrasDoc);
  m.def("get_arg", &get_arg, py::arg("value"), py::arg("prompt"),
        "Get value from flag or prompt if interactive terminal.");
  def_handler(m, "cmd_init", "init", cmd_init, "args", "parser", "Handle the init command.");
  def_handler(m, "cmd_requirements", "requirements", cmd_requirements, "args", "_parser",
              "Handle the requirements command.");
  def_handler(m, "cmd_test", "test", cmd_test, "args", "_parser", "Handle the test command.");
  def_handler(m, "cmd_build", "build", cmd_build, "args", "_parser", "Handle the build command.");
  def_handler(m, "cmd_clean", "clean", cmd_clean, "_args", "_parser", "Handle the clean command.");
  def_handler(m, "cmd_lint", "lint", cmd_lint, "args", "_parser", "Handle the lint command.");
  def_handler(m, "cmd_config_diff", "config-diff", cmd_config_diff, "args", "_parser",
              "Handle the config-diff command.");
  def_handler(m, "cmd_status", "status", cmd_status, "_args", "_parser",
              "Handle the status command.");
  m.def("main", &main, py::arg("argv") = py::none(), "Main entry point for tolve.");
  // The package entry takes `main` from here, so it can load only now.
  py::module_::import("tolve.__main__");
}

}  // namespace tolve::binding
