// The five lint steps, run at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tolve {

class ProjectConfig;
class VirtualEnvironment;

// What one step's child did: its return code and its captured output.
struct StepResult {
  int returncode = 0;
  std::string stdout_text;
  std::string stderr_text;
};

// Returns the number of failed steps. `module_path` is the directory that
// holds the package directory, put in front of the config-diff child's
// PYTHONPATH. A step that could not run (its program missing) throws.
int run_lint(const VirtualEnvironment& venv, const ProjectConfig& config, bool fix, bool workflow,
             bool colour, const std::filesystem::path& module_path);

// Runs one step to its end: "tolve" runs the command of that name from the
// search path, any other `tool` runs as a module of the environment's python.
// A non-zero return code is no error.
StepResult run_lint_async(const VirtualEnvironment& venv, const std::string& tool,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& module_path);

}  // namespace tolve
