/*
 * Parses a command line in two levels, as argparse does. Options before the command are taken
 * against the top level (-h, --version and the spec's options). The first non-option token names
 * the command, and the rest is parsed against that command's level (-h and its options). Options
 * may come between positional values, and "--" ends options. Values are written through member
 * pointers into one Args record. Help and version print and throw Exit{0}, errors print usage and
 * throw Exit{2}, and unknown tokens are collected and reported together at the end.
 */
#include "cli/arg_parser.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "cli/help_format.h"
#include "system/console.h"
#include "system/errors.h"

namespace tolve::cli {
namespace {

template <class T>
bool holds(const Field& field) {
  return std::holds_alternative<T>(field);
}

bool is_negative_number(const std::string& token) {
  // Matches "-5", "-.5" and "-1.25", but not "-1." or "-x".
  static const std::regex number("^-\\d+$|^-\\d*\\.\\d+$");
  return std::regex_match(token, number);
}

// A text as Python's repr() writes it, as argparse shows values in errors.
std::string repr(const std::string& text) {
  // Double quotes are used only when the text holds a single quote and no double quote: it's gives
  // "it's", while a'b"c gives 'a\'b"c'.
  const char quote =
      text.find('\'') != std::string::npos && text.find('"') == std::string::npos ? '"' : '\'';
  std::string result(1, quote);
  for (char c : text) {
    if (c == '\\' || c == quote) result += '\\';
    result += c;
  }
  return result + quote;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string result;
  for (const auto& item : items) result += (result.empty() ? "" : separator) + item;
  return result;
}

std::string choices_text(const std::vector<std::string>& choices) {
  std::vector<std::string> items;
  for (const auto& choice : choices) items.push_back(repr(choice));
  return "(choose from " + join(items, ", ") + ")";
}

// "-C/--directory", as argparse names an option in its errors.
std::string display_name(const Argument& argument) { return join(argument.names, "/"); }

// This is a linear search by exact name. It returns the first option that lists the name, or null.
const Argument* find_option(const std::vector<const Argument*>& options, const std::string& name) {
  for (const Argument* option : options) {
    if (std::ranges::find(option->names, name) != option->names.end()) return option;
  }
  return nullptr;
}

struct OptionToken {
  std::string name;
  std::optional<std::string> value;  // given in the same token: "--name=value", "-Cvalue"
};

// The order of the checks matters. An exact name wins first. Next comes a split at the first "="
// ("--directory=x" gives "--directory" and "x"). Last, for a token not starting with "--", the
// first two characters are tried ("-Cdir" gives "-C" and "dir"). Anything else comes back whole
// with no value.
OptionToken split_option(const std::vector<const Argument*>& options, const std::string& token) {
  if (find_option(options, token)) return {token, std::nullopt};
  if (auto equals = token.find('='); equals != std::string::npos) {
    auto name = token.substr(0, equals);
    if (find_option(options, name)) return {name, token.substr(equals + 1)};
  }
  if (!token.starts_with("--") && token.size() > 2) {
    auto name = token.substr(0, 2);
    if (find_option(options, name)) return {name, token.substr(2)};
  }
  return {token, std::nullopt};
}

// As argparse decides it: a known option, also with a joined value, is an
// option; otherwise "-" alone, a negative number and a text with a blank in
// it are values.
bool looks_like_option(const std::vector<const Argument*>& options, const std::string& token) {
  // A known option wins even when it looks numeric. Failing that, "-", "-5" and "-a b" count as
  // values, while an unknown "-z" counts as an option and later lands among the unrecognized
  // tokens.
  if (find_option(options, split_option(options, token).name)) return true;
  return token.size() > 1 && token.front() == '-' && !is_negative_number(token) &&
         token.find(' ') == std::string::npos;
}

}  // namespace

// `options` points into spec_, help_ and version_, so a Level must not outlive its parser.
struct ArgumentParser::Level {
  const Command* command;  // none for the top level
  std::string prog;
  std::vector<const Argument*> options;
};

// help_ and version_ have no field (monostate), and take_option recognises them by their address.
ArgumentParser::ArgumentParser(ParserSpec spec)
    : spec_(std::move(spec)),
      help_{{"-h", "--help"}, std::monostate{}, "show this help message and exit"},
      version_{{"--version"}, std::monostate{}, "show program's version number and exit"} {}

ArgumentParser::Level ArgumentParser::top_level() const {
  Level level{nullptr, spec_.prog, {&help_, &version_}};
  for (const auto& option : spec_.options) level.options.push_back(&option);
  return level;
}

ArgumentParser::Level ArgumentParser::command_level(const Command& command) const {
  Level level{&command, spec_.prog + " " + command.name, {&help_}};
  for (const auto& argument : command.arguments) {
    if (!argument.positional()) level.options.push_back(&argument);
  }
  return level;
}

Args ArgumentParser::parse(const std::vector<std::string>& argv) const {
  const Level top = top_level();
  Args args;
  std::vector<std::string> unrecognized;
  size_t i = 0;
  // take_option returns the index of the last token it used, so +1 moves past it. An unknown
  // top-level option is noted and skipped, and parsing goes on.
  while (i < argv.size() && argv[i] != "--" && looks_like_option(top.options, argv[i])) {
    i = take_option(top, argv, i, args, unrecognized) + 1;
  }
  if (i < argv.size() && argv[i] == "--") ++i;
  if (i == argv.size()) fail(top, "the following arguments are required: command");
  // Command names match exactly; there are no abbreviations.
  auto command = std::ranges::find(spec_.commands, argv[i], &Command::name);
  if (command == spec_.commands.end()) {
    fail(top, "argument command: invalid choice: " + repr(argv[i]) + " " +
                  choices_text(command_names()));
  }
  args.command = command->name;
  parse_command(*command, argv, i + 1, args, unrecognized);
  // Unrecognized tokens from both levels are reported together with the top-level usage, after the
  // command has been fully parsed.
  if (!unrecognized.empty()) fail(top, "unrecognized arguments: " + join(unrecognized, " "));
  return args;
}

void ArgumentParser::parse_command(const Command& command, const std::vector<std::string>& argv,
                                   size_t start, Args& args,
                                   std::vector<std::string>& unrecognized) const {
  const Level level = command_level(command);
  std::vector<std::string> values;
  // The whole command level is read before positional values are assigned, so options may come
  // before, between or after them; after "--" every token is a value.
  for (size_t i = start; i < argv.size(); ++i) {
    if (argv[i] == "--") {
      values.insert(values.end(), argv.begin() + i + 1, argv.end());
      break;
    }
    if (looks_like_option(level.options, argv[i])) {
      // take_option may use the next token as the option's value; the returned index plus the
      // loop's ++i skips that token.
      i = take_option(level, argv, i, args, unrecognized);
    } else {
      values.push_back(argv[i]);
    }
  }
  auto next = values.begin();
  // Values go out in declaration order. A list takes all the remaining values. A text takes one
  // value if any is left, and otherwise keeps its default. With a text positional and values ["a",
  // "b"], the text gets "a" and "b" becomes unrecognized.
  for (const auto& argument : command.arguments) {
    if (!argument.positional()) continue;
    if (auto* list = std::get_if<std::vector<std::string> Args::*>(&argument.field)) {
      args.*(*list) = std::vector<std::string>(next, values.end());
      next = values.end();
    } else if (auto* text = std::get_if<std::string Args::*>(&argument.field);
               text && next != values.end()) {
      args.*(*text) = *next++;
    }
  }
  unrecognized.insert(unrecognized.end(), next, values.end());
}

size_t ArgumentParser::take_option(const Level& level, const std::vector<std::string>& argv,
                                   size_t i, Args& args,
                                   std::vector<std::string>& unrecognized) const {
  // An unknown option uses only its own token and goes to `unrecognized`.
  const auto [name, joined_value] = split_option(level.options, argv[i]);
  const Argument* option = find_option(level.options, name);
  if (!option) {
    unrecognized.push_back(argv[i]);
    return i;
  }
  const bool takes_value =
      !holds<std::monostate>(option->field) && !holds<bool Args::*>(option->field);
  // This check comes before help and version, so "--help=x" fails with status 2 rather than
  // printing help. A flag given a value, such as "--flag=x", gives "argument --flag: ignored
  // explicit argument 'x'".
  if (!takes_value && joined_value) {
    fail(level, "argument " + display_name(*option) + ": ignored explicit argument " +
                    repr(*joined_value));
  }
  if (option == &help_) exit_with(level.command ? help(*level.command) : help());
  if (option == &version_) exit_with(spec_.version_text + "\n");
  if (auto* flag = std::get_if<bool Args::*>(&option->field)) {
    args.*(*flag) = true;
    return i;
  }
  std::string value;
  if (joined_value) {
    value = *joined_value;
  } else if (i + 1 < argv.size() && !looks_like_option(level.options, argv[i + 1])) {
    value = argv[++i];
  } else {
    fail(level, "argument " + display_name(*option) + ": expected one argument");
  }
  if (!option->choices.empty() &&
      std::ranges::find(option->choices, value) == option->choices.end()) {
    fail(level, "argument " + display_name(*option) + ": invalid choice: " + repr(value) + " " +
                    choices_text(option->choices));
  }
  // Any field here that is not a text is read as an optional text; the value is checked against
  // choices before it is stored.
  if (auto* text = std::get_if<std::string Args::*>(&option->field)) {
    args.*(*text) = value;
  } else {
    args.*std::get<std::optional<std::string> Args::*>(option->field) = value;
  }
  return i;
}

void ArgumentParser::exit_with(const std::string& text) const {
  console::out(text);
  // The output is flushed before throwing, so the text is written before the process ends with the
  // exit status.
  console::flush();
  throw Exit{0};
}

void ArgumentParser::fail(const Level& level, const std::string& message) const {
  // usage() ends in a line end, so the error follows on its own line: "usage: ...", then "prog:
  // error: message".
  console::err(usage(level) + level.prog + ": error: " + message + "\n");
  throw Exit{2};
}

// Usage and help, laid out as argparse lays them out.

std::string ArgumentParser::usage() const { return usage(top_level()); }
std::string ArgumentParser::help() const { return help(top_level()); }
std::string ArgumentParser::usage(const Command& command) const {
  return usage(command_level(command));
}
std::string ArgumentParser::help(const Command& command) const {
  return help(command_level(command));
}

std::string ArgumentParser::usage(const Level& level) const {
  std::vector<std::string> optionals;
  for (const Argument* option : level.options) {
    // Each option shows its first name in brackets, followed by its metavar if it takes a value.
    optionals.push_back("[" + option->names.front() + value_text(*option) + "]");
  }
  std::vector<std::string> positionals;
  if (level.command) {
    for (const auto& argument : level.command->arguments) {
      if (!argument.positional()) continue;
      // A text positional shows as "[name]" and a list as "[name ...]". The top level instead
      // shows "{cmd1,cmd2}" followed by "...".
      positionals.push_back(holds<std::string Args::*>(argument.field)
                                ? "[" + metavar(argument) + "]"
                                : "[" + metavar(argument) + " ...]");
    }
  } else {
    positionals = {command_choices(), "..."};
  }
  return format_usage(level.prog, optionals, positionals);
}

std::string ArgumentParser::help(const Level& level) const {
  HelpSection positionals{"positional arguments", {}};
  if (level.command) {
    for (const auto& argument : level.command->arguments) {
      if (argument.positional()) positionals.items.push_back({metavar(argument), argument.help, 2});
    }
  } else {
    // At the top level, the brace list of choices sits at indent 2 and each command with its help
    // at indent 4 beneath it.
    positionals.items.push_back({command_choices(), "", 2});
    for (const auto& command : spec_.commands) {
      positionals.items.push_back({command.name, command.help, 4});
    }
  }
  HelpSection options{"options", {}};
  for (const Argument* option : level.options) {
    std::vector<std::string> invocations;
    for (const auto& name : option->names) invocations.push_back(name + value_text(*option));
    options.items.push_back({join(invocations, ", "), option->help, 2});
  }
  std::vector<HelpSection> sections;
  // The positional section is left out when it is empty. The options section always appears, since
  // every level has -h.
  if (!positionals.items.empty()) sections.push_back(positionals);
  sections.push_back(options);
  // The description appears only in top-level help and only when it is not empty.
  const std::string description =
      level.command || spec_.description.empty() ? "" : spec_.description + "\n\n";
  return usage(level) + "\n" + description + format_sections(sections);
}

std::vector<std::string> ArgumentParser::command_names() const {
  std::vector<std::string> names;
  for (const auto& command : spec_.commands) names.push_back(command.name);
  return names;
}

std::string ArgumentParser::command_choices() const {
  return "{" + join(command_names(), ",") + "}";
}

std::string Argument::dest() const {
  if (positional()) return names.front();
  // {"-C", "--directory"} gives "directory" and {"--no-lto"} gives "no_lto"; a positional's name
  // comes back unchanged.
  auto longest = std::ranges::find_if(names, [](const auto& n) { return n.starts_with("--"); });
  std::string name = (longest == names.end() ? names.front() : *longest);
  name.erase(0, name.find_first_not_of('-'));
  std::ranges::replace(name, '-', '_');
  return name;
}

// How an option's value is shown: argparse's default is the option's long
// name in capitals, or its choices.
std::string ArgumentParser::metavar(const Argument& argument) {
  // An explicit metavar wins, then the choices ("{a,b}"), then dest(). Only options are
  // capitalised, so "--arch" shows ARCH while a positional "path" stays "path".
  if (!argument.metavar.empty()) return argument.metavar;
  if (!argument.choices.empty()) return "{" + join(argument.choices, ",") + "}";
  std::string name = argument.dest();
  if (argument.positional()) return name;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string ArgumentParser::value_text(const Argument& option) {
  // Flags, help and version take no value, so nothing follows their names; other options get a
  // space and their metavar.
  return holds<std::monostate>(option.field) || holds<bool Args::*>(option.field)
             ? ""
             : " " + metavar(option);
}

}  // namespace tolve::cli
