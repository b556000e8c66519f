/*
 * Runs the tolve command line. It builds the top-level parser from the package, parses argv,
 * switches the process's working directory to --directory, then finds the command's handler in
 * command_table and calls it with the parsed Args and the parser. Parsing comes before the
 * directory change, so help and usage errors work even for a directory that does not exist. The
 * change comes before the handler runs, so relative paths in the handler resolve against that
 * directory.
 */
#include "cli/cli.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "cli/cli_options.h"
#include "system/errors.h"

namespace tolve::cli {
namespace {

Handler handler_of(const std::string& command) {
  for (const auto& entry : command_table()) {
    if (entry.command.name == command) return entry.handler;
  }
  throw std::out_of_range("no handler for " + command);  // the parser admits only known commands
}

void change_directory(const std::string& directory) {
  const auto path = lexically_absolute(directory);
  // errno is read right after the failed chdir, and the error names the absolute path that was
  // tried.
  if (::chdir(path.c_str()) != 0) throw OsError(errno, path);
}

}  // namespace

TopLevelParser::TopLevelParser(Package package)
    : package_(std::move(package)), parser_(make_parser(package_.version)) {}

std::filesystem::path lexically_absolute(const std::string& directory) {
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  if (error) throw OsError(error.value(), ".");
  // An absolute `directory` replaces cwd under operator/. With cwd /home/u, "../x" gives /home/x;
  // symlinks are not resolved.
  auto path = (cwd / directory).lexically_normal();
  // "a/" normalises to "a/"; the directory is the same without the separator.
  if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  return path;
}

int main(const std::vector<std::string>& argv, const Package& package) {
  const TopLevelParser parser(package);
  const Args args = parser.parse(argv);
  change_directory(args.directory);
  return handler_of(args.command)(args, parser);
}

}  // namespace tolve::cli
