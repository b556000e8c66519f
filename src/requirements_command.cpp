// `tolve requirements [extras...]`: the project installed into `.venv`.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "commands.h"
#include "errors.h"
#include "project_config.h"
#include "virtual_env.h"

namespace tolve {
namespace {

// The names of [project.optional-dependencies]; none without the table.
std::set<std::string> available_extras(const ProjectConfig& config) {
  std::set<std::string> names;
  auto extras = config.extras();
  if (!extras) return names;
  if (!extras->is_table()) throw NotATable("project.optional-dependencies");
  for (const auto& [name, _] : extras->as_table()) names.insert(name);
  return names;
}

}  // namespace

const std::vector<std::string>& validate_extras(const ProjectConfig& config,
                                                const std::vector<std::string>& extras) {
  std::set<std::string> available = available_extras(config);
  for (const auto& extra : extras) {
    if (!available.count(extra)) {
      // std::set orders its names by code point, as the message wants them.
      throw ValueError(
          fmt::format("Unknown extra '{}'. Available: {}", extra, fmt::join(available, ", ")));
    }
  }
  return extras;
}

int cmd_requirements(const Args& args, const Parser&) {
  ProjectConfig config;
  std::vector<std::string> extras;
  if (!args.extras.empty()) extras = validate_extras(config, args.extras);
  get_venv().install(extras);
  return 0;
}

}  // namespace tolve
