// A small command-line parser with commands, in the manner of Python's
// argparse: the same usage and help layout, the same error texts, help and
// version on standard output with status 0, errors on standard error with
// status 2. Parsed values go straight into the fields of an `Args` record.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/args.h"

namespace tolve::cli {

// Where an argument's value goes. Its type gives the argument's kind:
// nothing is the help or version option, which act at once; a bool is a
// flag; a text is an option taking one value, or a positional taking zero
// or one; a list is a positional taking zero or more.
using Field = std::variant<std::monostate, bool Args::*, std::string Args::*,
                           std::optional<std::string> Args::*, std::vector<std::string> Args::*>;

struct Argument {
  std::vector<std::string> names;  // option strings, or the one name of a positional
  Field field;
  std::string help;
  std::vector<std::string> choices = {};
  std::string metavar = {};  // shown for the value; by default from the name

  bool positional() const { return names.front().front() != '-'; }
  // The attribute argparse would store the value in: the positional's name,
  // or the first long option (else the first) without its dashes, "-" as "_".
  std::string dest() const;
};

struct Command {
  std::string name;
  std::string help;
  std::vector<Argument> arguments;
};

struct ParserSpec {
  std::string prog;
  std::string description;
  std::string version_text;       // printed by --version
  std::vector<Argument> options;  // the top-level options, after -h and --version
  std::vector<Command> commands;  // one of them is required
};

class ArgumentParser {
 public:
  explicit ArgumentParser(ParserSpec spec);

  // Parses argv (without the program name). Help, --version and an invalid
  // command line print what they must and throw Exit{0} or Exit{2}.
  Args parse(const std::vector<std::string>& argv) const;

  std::string usage() const;  // "usage: ...", ending in a line end
  std::string help() const;
  std::string usage(const Command& command) const;
  std::string help(const Command& command) const;

 private:
  struct Level;
  Level top_level() const;
  Level command_level(const Command& command) const;
  void parse_command(const Command& command, const std::vector<std::string>& argv, size_t start,
                     Args& args, std::vector<std::string>& unrecognized) const;
  // Takes the option at argv[i] and its value; returns the index of the last
  // token taken.
  size_t take_option(const Level& level, const std::vector<std::string>& argv, size_t i, Args& args,
                     std::vector<std::string>& unrecognized) const;
  [[noreturn]] void exit_with(const std::string& text) const;
  [[noreturn]] void fail(const Level& level, const std::string& message) const;

  std::string usage(const Level& level) const;
  std::string help(const Level& level) const;
  std::vector<std::string> command_names() const;
  std::string command_choices() const;
  static std::string metavar(const Argument& argument);
  static std::string value_text(const Argument& option);

  ParserSpec spec_;
  Argument help_;
  Argument version_;
};

}  // namespace tolve::cli
