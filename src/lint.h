// The five lint steps, run at once.
#pragma once

#include <filesystem>

namespace tolve {

class ProjectConfig;
class VirtualEnvironment;

// Returns the number of failed steps. `module_path` is the directory that
// holds the package directory, put in front of the config-diff child's
// PYTHONPATH.
int run_lint(const VirtualEnvironment& venv, const ProjectConfig& config, bool fix,
             bool workflow, bool colour, const std::filesystem::path& module_path);

}  // namespace tolve
