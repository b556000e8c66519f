/*
 * Lays out command-line help within a 78-column width. format_usage fills the program and options
 * onto lines and starts the positionals on a fresh line when they do not all fit on one line.
 * format_sections puts every item's help at one shared column. Greedy filling does the breaking:
 * fill_lines for usage parts, wrap for help words.
 */
#include "cli/help_format.h"

#include <algorithm>

namespace tolve::cli {
namespace {

constexpr size_t kWidth = 78;  // an 80-column terminal, less argparse's margin
// Help text never starts further right than this column, however long an invocation is.
constexpr size_t kMaxHelpPosition = 24;

// Fills lines with parts; the first line starts after `first_prefix`, the
// others after `indent` blanks.
std::vector<std::string> fill_lines(const std::vector<std::string>& parts, size_t indent,
                                    size_t first_prefix) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = first_prefix;
  for (const auto& part : parts) {
    // A part moves to a new line only when the current line already holds something, so a part
    // wider than the space left stands alone rather than leaving an empty line.
    if (!line.empty() && start + line.size() + 1 + part.size() > kWidth) {
      lines.push_back(line);
      line.clear();
      start = indent;
    }
    line += (line.empty() ? "" : " ") + part;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string format_usage(const std::string& prog, const std::vector<std::string>& optionals,
                         const std::vector<std::string>& positionals) {
  const std::string prefix = "usage: ";
  std::string one_line = prog;
  for (const auto& part : optionals) one_line += " " + part;
  for (const auto& part : positionals) one_line += " " + part;
  if (prefix.size() + one_line.size() <= kWidth) return prefix + one_line + "\n";

  // Continuation lines line up under the first option: for prog "tolve" that is 7 + 5 + 1 = 13
  // blanks.
  const size_t indent = prefix.size() + prog.size() + 1;
  std::vector<std::string> first(1, prog);
  first.insert(first.end(), optionals.begin(), optionals.end());
  auto lines = fill_lines(first, indent, prefix.size());
  // Positionals are filled on their own with indent as their first prefix, so they never share a
  // line with the options.
  auto rest = fill_lines(positionals, indent, indent);
  lines.insert(lines.end(), rest.begin(), rest.end());
  std::string text = prefix;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += (i ? std::string(indent, ' ') : "") + lines[i] + "\n";
  }
  return text;
}

std::string format_sections(const std::vector<HelpSection>& sections) {
  size_t longest = 0;
  for (const auto& section : sections) {
    for (const auto& item : section.items) {
      longest = std::max(longest, item.indent + item.invocation.size());
    }
  }
  // Two blanks follow the longest invocation, capped at kMaxHelpPosition: a longest of 10 puts
  // help at column 12, one of 30 at column 24.
  const size_t help_position = std::min(longest + 2, kMaxHelpPosition);
  std::string text;
  for (const auto& section : sections) {
    if (!text.empty()) text += "\n";
    text += section.title + ":\n";
    for (const auto& item : section.items) {
      std::string line = std::string(item.indent, ' ') + item.invocation;
      auto help_lines = wrap(item.help, kWidth - help_position);
      if (help_lines.empty()) {
        text += line + "\n";
        continue;
      }
      if (line.size() + 2 <= help_position) {
        line.resize(help_position, ' ');
      } else {
        // An invocation too long for the column takes its own line, and its help starts on the
        // next one.
        text += line + "\n";
        line = std::string(help_position, ' ');
      }
      text += line + help_lines.front() + "\n";
      for (size_t i = 1; i < help_lines.size(); ++i) {
        text += std::string(help_position, ' ') + help_lines[i] + "\n";
      }
    }
  }
  return text;
}

std::vector<std::string> wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    // Runs of blanks, tabs and line ends count as one separator, and text of only those gives no
    // lines.
    const size_t begin = text.find_first_not_of(" \t\n", pos);
    if (begin == std::string_view::npos) break;
    const size_t end = std::min(text.find_first_of(" \t\n", begin), text.size());
    const auto word = text.substr(begin, end - begin);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    pos = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace tolve::cli
