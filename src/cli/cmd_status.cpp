// `tolve status`: the project, Docker and the environment, one line each.
#include <fmt/format.h>

#include "cli/commands.h"
#include "container/container.h"
#include "local/virtual_env.h"
#include "project/project_config.h"
#include "project/value_text.h"
#include "system/console.h"
#include "system/errors.h"

namespace tolve {
namespace {

std::string_view presence(bool present) { return present ? "installed" : "missing"; }

// Whether [project] lists `key` among the keys whose values the build
// backend fills in.
bool is_dynamic(const ProjectConfig& config, std::string_view key) {
  const auto& document = config.data().as_table();
  auto project = document.find("project");
  if (project == document.end() || !project->second.is_table()) return false;
  const auto& fields = project->second.as_table();
  auto dynamic = fields.find("dynamic");
  if (dynamic == fields.end() || !dynamic->second.is_array()) return false;
  for (const auto& entry : dynamic->second.as_array()) {
    if (entry.is_string() && entry.as_string().str == key) return true;
  }
  return false;
}

// The version, or no value for a project that has none because its build
// backend sets it; a [project] without either is still missing it.
std::optional<std::string> shown_version(const ProjectConfig& config) {
  try {
    return config.version();
  } catch (const MissingKey&) {
    if (is_dynamic(config, "version")) return std::nullopt;
    throw;
  }
}

std::string project_line(const ProjectConfig& config) {
  auto name = value_text(config.name());
  auto version = shown_version(config);
  return fmt::format("Project: {}-{}\n", name, version ? *version : "None");
}

}  // namespace

int cmd_status(const Args&, const Parser&) {
  ProjectConfig config;
  VirtualEnvironment venv = get_venv();
  console::out(project_line(config));
  // Docker is looked for only once the project line is out.
  console::out(fmt::format("Docker: {}\n", presence(container::check_docker())));
  console::out(fmt::format("Venv: {}\n", presence(venv.exists())));
  return 0;
}

}  // namespace tolve
