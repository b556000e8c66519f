#include "cli/cli.h"

#include <unistd.h>

#include <cerrno>
#include <map>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "system/errors.h"

namespace tolve::cli {
namespace {

using Handler = int (*)(const Args&, const Parser&);

std::map<std::string, Handler> dispatch_table() {
  return {
      {"requirements", cmd_requirements},
      {"test", cmd_test},
      {"build", cmd_build},
      {"clean", cmd_clean},
      {"lint", cmd_lint},
      {"status", cmd_status},
      {"config-diff", cmd_config_diff},
      {"init", cmd_init},
  };
}

void change_directory(const std::string& directory) {
  const auto path = lexically_absolute(directory);
  if (::chdir(path.c_str()) != 0) throw OsError(errno, path);
}

}  // namespace

TopLevelParser::TopLevelParser(Package package)
    : package_(std::move(package)), parser_(make_parser(package_.version)) {}

std::filesystem::path lexically_absolute(const std::string& directory) {
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  if (error) throw OsError(error.value(), ".");
  auto path = (cwd / directory).lexically_normal();
  // "a/" normalises to "a/"; the directory is the same without the separator.
  if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  return path;
}

int main(const std::vector<std::string>& argv, const Package& package) {
  const TopLevelParser parser(package);
  const Args args = parser.parse(argv);
  change_directory(args.directory);
  return dispatch_table().at(args.command)(args, parser);
}

}  // namespace tolve::cli
