// What the test and build commands take from the project file and the
// command line before they run anything for a target.
#pragma once

#include <optional>
#include <string>

#include "cli/args.h"
#include "project/project_config.h"

namespace tolve {

// The project's name; without one (an empty name is one), writes
// "Error: Project name missing" to standard error and gives no value.
std::optional<TomlValue> required_name(const ProjectConfig& config);

// The Python version for container runs: `--python` when given and not empty,
// else the project's minimum.
std::string target_python(const Args& args, const ProjectConfig& config);

}  // namespace tolve
