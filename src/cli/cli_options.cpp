/*
 * Builds each command's arguments from shared option groups and pairs each command with its
 * handler in a single table; make_parser takes the commands from that table and adds the top-level
 * -C/--directory option. Test and build share the target options, each with its own help, and lint
 * and config-diff share the check options. Because command_table returns a new vector on each
 * call, make_parser can move commands out of its copy without touching any other caller's copy.
 */
#include "cli/cli_options.h"

namespace tolve::cli {
namespace {

// test and build share these options, each with its own help texts.
struct TargetHelp {
  // The five help texts are listed in the order target_options uses them, and aggregate
  // initialisation fills them by position, so each call site must give its strings in that same
  // order.
  std::string arch, libc, python, setup, teardown;
};

std::vector<Argument> target_options(const TargetHelp& help) {
  return {
      {{"--arch"}, &Args::arch, help.arch},
      {{"--libc"}, &Args::libc, help.libc, {"glibc", "musl"}},
      {{"--python"}, &Args::python, help.python},
      {{"--setup"}, &Args::setup, help.setup},
      {{"--teardown"}, &Args::teardown, help.teardown},
  };
}

// first is taken by value so that a braced list from the call site can be extended in place; rest
// is appended after it, so first's options come first in the usage.
std::vector<Argument> concat(std::vector<Argument> first, const std::vector<Argument>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

std::vector<Argument> test_arguments() {
  auto arguments = concat(
      {{{"--wheel"}, &Args::wheel, "Test using Docker with a built wheel instead of local code"}},
      target_options({
          "Target architecture for wheel testing (default: x86_64)",
          "Target libc for wheel testing (default: glibc)",
          "Python version for wheel testing. Defaults to lowest supported version.",
          "Script to run before installing the wheel and running the tests. Only relevant when "
          "--wheel is specified",
          "Script to run after installing the wheel and running the tests. Only relevant when "
          "--wheel is specified",
      }));
  // The positional path comes after every option of the test command.
  arguments.push_back({{"path"}, &Args::path, "Path to test file or directory (default: tests/)"});
  return arguments;
}

std::vector<Argument> build_arguments() {
  return concat(
      {
          {{"--sdist"}, &Args::sdist, "Build source distribution"},
          {{"--wheel"}, &Args::wheel, "Build a pure python wheel"},
          {{"--native-wheel"}, &Args::native_wheel, "Build platform-specific wheel."},
          {{"--executable"},
           &Args::executable,
           "Build standalone executable, this assumes module.__main__ exists"},
          {{"--no-compress"},
           &Args::no_compress,
           "Do not compress the standalone executable. This reduces memory requirements "
           "and build time."},
          {{"--no-lto"}, &Args::no_lto, "Do not build executable with lto."},
      },
      target_options({
          "Target architecture for manylinux build (default: x86_64)",
          "Target libc for manylinux build (default: glibc)",
          "Python version for manylinux build. Defaults to lowest supported version.",
          "Script to run before starting the build.",
          "Script to run after the build completes.",
      }));
}

// lint and config-diff share these.
std::vector<Argument> check_options() {
  return {
      {{"--workflow"}, &Args::workflow, "Do a comparison of the workflow and outut the diff"},
      {{"--colour", "--color"}, &Args::colour, "Force colour output even when not on a tty"},
  };
}

std::vector<Argument> init_arguments() {
  return {
      {{"--name"}, &Args::name, "Project name"},
      {{"--description"}, &Args::description, "Project description"},
      {{"--author-name"}, &Args::author_name, "Author name"},
      {{"--author-email"}, &Args::author_email, "Author email"},
      {{"--license"}, &Args::license, "License SPDX identifier"},
  };
}

}  // namespace

std::vector<CommandEntry> command_table() {
  // The order here sets the order of the choices in help and in the invalid-choice message; only
  // init sets shows_usage, since cmd_init prints the parser's usage when a value is missing.
  return {
      {{"requirements",
        "Create .venv and install dependencies",
        {{{"extras"},
          &Args::extras,
          "Optional dependency groups to install (e.g., web test dev)"}}},
       cmd_requirements},
      {{"test", "Run tests (default: all tests in tests/)", test_arguments()}, cmd_test},
      {{"build", "Build wheel and source distribution", build_arguments()}, cmd_build},
      {{"clean", "Remove build artifacts", {}}, cmd_clean},
      {{"lint", "Run linting",
        concat({{{"--fix"}, &Args::fix, "Automatically fix issues where supported"}},
               check_options())},
       cmd_lint},
      {{"status", "Output status information", {}}, cmd_status},
      {{"config-diff", "Compare project's pyproject.toml against template", check_options()},
       cmd_config_diff},
      {{"init", "Initialize a new project", init_arguments()}, cmd_init, /*shows_usage=*/true},
  };
}

// --version prints "tolve " followed by version; each command is moved out of a freshly built
// table, and its handler and flag are dropped.
ArgumentParser make_parser(const std::string& version) {
  std::vector<Command> commands;
  // entry refers into the temporary table, which lives until the loop ends, so moving its command
  // out is allowed.
  for (auto& entry : command_table()) commands.push_back(std::move(entry.command));
  return ArgumentParser({
      "tolve",
      "A Python module to replace Makefile workflows.",
      "tolve " + version,
      {{{"-C", "--directory"},
        &Args::directory,
        "Change to DIRECTORY before doing anything",
        {},
        "DIRECTORY"}},
      std::move(commands),
  });
}

}  // namespace tolve::cli
