// The project's virtual environment: `.venv`, created when it is missing or
// incomplete, with pip made sure of on every construction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "system/subprocess.h"

namespace tolve {

// How `VirtualEnvironment::run` runs its child.
struct VenvRunOptions {
  std::optional<process::Environment> env = std::nullopt;  // added over this process's environment
  bool chronic = false;         // output held back unless it fails; a failure throws
  bool capture_output = false;  // without `chronic`: capture instead of showing
};

class VirtualEnvironment {
 public:
  // Resolves `path` and prepares the environment there: `ensure`, then
  // `ensure_pip`. Throws when either fails.
  explicit VirtualEnvironment(const std::string& path);

  const std::string& path() const { return path_; }  // absolute, links resolved
  const std::string& activate() const { return activate_; }
  const std::string& python() const { return python_; }
  const std::string& pip() const { return pip_; }

  // The directory and its activate, python and pip files all exist.
  bool exists() const;

  // Each step runs behind the spinner with its output held back; a failing
  // one shows its output and throws CalledProcessError.
  void ensure() const;  // creates the environment unless it exists
  void ensure_pip() const;
  void ensure_build_tools() const;
  void ensure_test_tools() const;
  void ensure_lint_tools(const std::vector<std::string>& extras) const;
  // Installs the project in editable mode, with `extras` when there are any.
  void install(const std::vector<std::string>& extras) const;

  // Runs the environment's python with `args`. Thread-safe: it reads only
  // fixed attributes and the process environment.
  process::CompletedProcess run(const std::vector<std::string>& args,
                                const VenvRunOptions& options = {}) const;

 private:
  std::string path_;
  std::string activate_;
  std::string python_;
  std::string pip_;
};

// A new environment for ".venv" in the working directory, prepared.
VirtualEnvironment get_venv();

}  // namespace tolve
