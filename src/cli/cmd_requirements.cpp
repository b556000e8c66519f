// `tolve requirements [extras...]`: the project installed into `.venv`.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "cli/commands.h"
#include "local/virtual_env.h"
#include "project/project_config.h"
#include "system/errors.h"

namespace tolve {

const std::vector<std::string>& validate_extras(const ProjectConfig& config,
                                                const std::vector<std::string>& extras) {
  std::vector<std::string> names = extra_names(config);
  std::set<std::string> available(names.begin(), names.end());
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
