/*
 * Gathers the project name and the target Python version for commands, and reports a missing name
 * on standard error.
 */
#include "cli/project_target.h"

#include "system/console.h"

namespace tolve {

std::optional<TomlValue> required_name(const ProjectConfig& config) {
  auto name = config.name();
  if (!name) console::err("Error: Project name missing\n");
  return name;
}

std::string target_python(const Args& args, const ProjectConfig& config) {
  if (args.python && !args.python->empty()) return *args.python;
  return config.minimum_python_version();
}

}  // namespace tolve
