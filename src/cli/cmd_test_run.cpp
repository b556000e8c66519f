// `tolve test`: the project's tests, in `.venv` or in a container against a
// built wheel.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/commands.h"
#include "cli/project_target.h"
#include "container/wheel.h"
#include "local/virtual_env.h"
#include "project/project_config.h"
#include "system/errors.h"
#include "system/subprocess.h"
#include "text/shell_quote.h"

namespace tolve {
namespace {

using TestLines = std::optional<std::vector<std::string>>;

// [tool.tolve] test: shell lines, or no value without the key. Anything but
// an array of texts is refused rather than run.
TestLines configured_test_lines(const ProjectConfig& config) {
  const TomlValue tolve = config.tolve();
  const TomlTable& table = tolve.as_table();
  auto found = table.find("test");
  if (found == table.end()) return std::nullopt;
  return text_list(found->second);
}

// Sources the environment's activate script, then runs the lines in order;
// bash's -e stops at the first that fails.
int run_test_lines(const VirtualEnvironment& venv, const std::vector<std::string>& lines) {
  std::vector<std::string> script = {"source " + shell_quote(venv.activate())};
  script.insert(script.end(), lines.begin(), lines.end());
  return process::run({"bash", "-ec", fmt::format("{}", fmt::join(script, "\n"))}).returncode;
}

}  // namespace

int cmd_test(const Args& args, const Parser&) {
  ProjectConfig config;
  if (!required_name(config)) return 1;
  // Read on both paths, so a malformed value fails either way.
  TestLines lines = configured_test_lines(config);
  if (args.wheel) {
    wheel::test_manylinux_wheel(args.arch, args.libc, target_python(args, config), args.setup,
                                args.teardown, lines);
    return 0;
  }
  VirtualEnvironment venv = get_venv();
  venv.ensure_test_tools();
  if (!lines) return venv.run({"-um", "pytest", "-vv", "tests"}).returncode;
  return run_test_lines(venv, *lines);
}

}  // namespace tolve
