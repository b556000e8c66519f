// `tolve status`: the project, Docker and the environment, one line each.
#include <fmt/format.h>

#include "commands.h"
#include "console.h"
#include "project_config.h"
#include "value_text.h"
#include "virtual_env.h"
#include "wheel.h"

namespace tolve {
namespace {

std::string_view presence(bool present) { return present ? "installed" : "missing"; }

std::string project_line(const ProjectConfig& config) {
  auto name = value_text(config.name());
  auto version = config.version();
  return fmt::format("Project: {}-{}\n", name, version ? *version : "None");
}

}  // namespace

int cmd_status(const Args&, const Parser&) {
  ProjectConfig config;
  VirtualEnvironment venv = get_venv();
  console::out(project_line(config));
  // Docker is looked for only once the project line is out.
  console::out(fmt::format("Docker: {}\n", presence(wheel::check_docker())));
  console::out(fmt::format("Venv: {}\n", presence(venv.exists())));
  return 0;
}

}  // namespace tolve
