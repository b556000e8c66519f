// The eight command handlers, and the check of requested extras. The table
// of commands in cli_options.h names each handler with its command.
#pragma once

#include <string>
#include <vector>

#include "cli/args.h"

namespace tolve {

class ProjectConfig;

// Returns `extras` when the project defines every one; otherwise throws
// ValueError naming the first unknown one and the available ones.
const std::vector<std::string>& validate_extras(const ProjectConfig& config,
                                                const std::vector<std::string>& extras);

// What runs a command; it returns the exit status.
using Handler = int (*)(const Args& args, const Parser& parser);

int cmd_init(const Args& args, const Parser& parser);
int cmd_requirements(const Args& args, const Parser& parser);
int cmd_test(const Args& args, const Parser& parser);
int cmd_build(const Args& args, const Parser& parser);
int cmd_clean(const Args& args, const Parser& parser);
int cmd_lint(const Args& args, const Parser& parser);
int cmd_config_diff(const Args& args, const Parser& parser);
int cmd_status(const Args& args, const Parser& parser);

}  // namespace tolve
