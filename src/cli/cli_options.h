// The `tolve` command line: its options, and the one table of its commands
// from which the parser, the dispatch and the Python handlers are made.
#pragma once

#include <string>
#include <vector>

#include "cli/arg_parser.h"
#include "cli/commands.h"

namespace tolve::cli {

struct CommandEntry {
  Command command;  // name, help and arguments: its arguments' fields are all the handler reads
  Handler handler;
  bool shows_usage = false;  // the handler prints its caller's top-level usage
};

// The commands in the order the help lists them, made afresh on each call.
std::vector<CommandEntry> command_table();

// The top-level parser; --version prints "tolve " and `version`.
ArgumentParser make_parser(const std::string& version);

}  // namespace tolve::cli
