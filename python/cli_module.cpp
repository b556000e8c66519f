// tolve.cli: the command line. Loading it loads every module of the package.
#include <pybind11/stl.h>

#include <algorithm>

#include "cli/arg_parser.h"
#include "cli/cli.h"
#include "cli/cli_options.h"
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

// A list of texts, or any iterable of them; not one text, whose characters
// would each be taken for an argument.
void assign(std::vector<std::string>& field, py::handle value) {
  if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()) ||
      !py::isinstance<py::iterable>(value)) {
    throw py::type_error("expected a list of arguments, got " +
                         std::string(Py_TYPE(value.ptr())->tp_name));
  }
  field.clear();
  for (auto text : value) field.push_back(os_bytes(text));
}

void set_field(Args& args, std::string_view name, const cli::Field& field, py::handle value) {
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

// A handler's Python name and the attributes it reads, each with its field.
struct PythonHandler {
  std::string function;  // "cmd_" and the command's name, "-" as "_"
  std::vector<std::pair<std::string, cli::Field>> fields;
};

PythonHandler python_handler(const cli::Command& command) {
  PythonHandler handler{"cmd_" + command.name, {}};
  std::ranges::replace(handler.function, '-', '_');
  for (const auto& argument : command.arguments) {
    handler.fields.emplace_back(argument.dest(), argument.field);
  }
  return handler;
}

// Any object with the command's fields as attributes (an argparse or
// SimpleNamespace); attributes it lacks keep their command-line defaults.
Args to_args(py::handle object, const std::string& command, const PythonHandler& handler) {
  Args args;
  args.command = command;
  for (const auto& [name, field] : handler.fields) {
    if (py::hasattr(object, name.c_str())) set_field(args, name, field, object.attr(name.c_str()));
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

// Defines cmd_<name>(args, parser); a parameter the handler does not use is
// named with a leading "_", as a Python handler would name it.
void def_handler(py::module_& m, const cli::CommandEntry& entry) {
  const std::string& command = entry.command.name;
  auto handler = python_handler(entry.command);
  const std::string args_name = entry.command.arguments.empty() ? "_args" : "args";
  const std::string parser_name = entry.shows_usage ? "parser" : "_parser";
  const std::string doc = "Handle the " + command + " command.";
  m.def(
      handler.function.c_str(),
      [command, handler, run = entry.handler](py::object args, py::object parser) {
        const Args converted = to_args(args, command, handler);
        const PythonParser python_parser(std::move(parser));
        return with_flushed_streams([&] { return run(converted, python_parser); });
      },
      py::arg(args_name.c_str()), py::arg(parser_name.c_str()), doc.c_str());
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
  for (const auto& entry : cli::command_table()) def_handler(m, entry);
  m.def("main", &main, py::arg("argv") = py::none(), "Main entry point for tolve.");
  // The package entry takes `main` from here, so it can load only now.
  py::module_::import("tolve.__main__");
}

}  // namespace tolve::binding
