// `tolve lint`: the five lint steps, the number of failed ones as the status.
#include "cli/commands.h"
#include "local/lint.h"
#include "local/virtual_env.h"
#include "project/project_config.h"

namespace tolve {

// The environment comes first, so it is prepared even where no project file
// is found.
int cmd_lint(const Args& args, const Parser& parser) {
  VirtualEnvironment venv = get_venv();
  ProjectConfig config;
  return run_lint(venv, config, args.fix, args.workflow, args.colour,
                  parser.package().dir.parent_path());
}

}  // namespace tolve
