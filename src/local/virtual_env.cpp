/*
 * Wraps one virtual environment directory. The constructor resolves the path, derives the
 * activate, python and pip paths under its bin directory, creates the environment when `exists`
 * finds any of them missing, and then runs both pip steps. Every install step goes through `step`,
 * which runs it behind `spinner` in quiet mode, so a failing child shows its output and throws
 * CalledProcessError, and the steps after it never run. `run` starts the environment's python with
 * the given variables laid over this process's environment.
 */
#include "local/virtual_env.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>

#include "local/quiet_run.h"
#include "system/file_tree.h"
#include "system/real_path.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

// ".[a,b]": the extras as given, in order, repeats kept.
std::string extras_selector(const std::vector<std::string>& extras) {
  // For example {"test","dev","test"} gives ".[test,dev,test]"; an empty list would give ".[]", so
  // callers check for empty first.
  return fmt::format(".[{}]", fmt::join(extras, ","));
}

void step(std::string_view label, std::vector<std::string> args) {
  spinner(label, std::move(args), /*quiet=*/true);
}

}  // namespace

VirtualEnvironment::VirtualEnvironment(const std::string& path)
    : path_(real_path(path)),
      activate_((fs::path(path_) / "bin" / "activate").string()),
      python_((fs::path(path_) / "bin" / "python").string()),
      pip_((fs::path(path_) / "bin" / "pip").string()) {
  // The order matters: both pip steps run `python_`, which exists only once `ensure` has created
  // the environment.
  ensure();
  ensure_pip();
}

bool VirtualEnvironment::exists() const {
  // The disk is checked on every call; nothing is cached.
  for (const auto* file : {&path_, &activate_, &python_, &pip_}) {
    if (!files::exists(*file)) return false;
  }
  return true;
}

void VirtualEnvironment::ensure() const {
  if (exists()) return;
  // The bare "python" is looked up on the search path, because the environment's own python may
  // not exist yet.
  step("Creating virtual environment", {"python", "-m", "venv", "--system-site-packages", path_});
}

void VirtualEnvironment::ensure_pip() const {
  step("Ensuring pip is installed", {python_, "-um", "ensurepip"});
  step("Upgrading pip", {python_, "-um", "pip", "install", "--upgrade", "pip"});
}

void VirtualEnvironment::ensure_build_tools() const {
  step("Installing build tools", {pip_, "install", "build", "wheel"});
}

void VirtualEnvironment::ensure_test_tools() const {
  step("Installing test tools", {pip_, "install", "-e", ".[test]"});
}

void VirtualEnvironment::ensure_lint_tools(const std::vector<std::string>& extras) const {
  std::vector<std::string> args = {pip_,           "install", "ruff",  "vulture",
                                   "basedpyright", "dodgy",   "pyroma"};
  // Without extras, only the tools are installed and the project itself is not.
  if (!extras.empty()) {
    args.push_back("-e");
    args.push_back(extras_selector(extras));
  }
  step("Installing lint tools", std::move(args));
}

void VirtualEnvironment::install(const std::vector<std::string>& extras) const {
  step("Installing requirements",
       {pip_, "install", "--quiet", "--editable", extras.empty() ? "." : extras_selector(extras)});
}

process::CompletedProcess VirtualEnvironment::run(const std::vector<std::string>& args,
                                                  const VenvRunOptions& options) const {
  process::Environment env = process::current_environment();
  if (options.env) {
    // insert_or_assign lets a name in `options.env`, such as PYTHONPATH, replace the value this
    // process has for it.
    for (const auto& [name, value] : *options.env) env.insert_or_assign(name, value);
  }
  std::vector<std::string> command = {python_};
  command.insert(command.end(), args.begin(), args.end());
  // `chronic` takes precedence: output is then always captured, whatever `capture_output` says.
  if (options.chronic) return chronic(std::move(command), std::move(env), /*check=*/true);
  return process::run(std::move(command),
                      {.capture = options.capture_output, .env = std::move(env)});
}

VirtualEnvironment get_venv() { return VirtualEnvironment(".venv"); }

}  // namespace tolve
