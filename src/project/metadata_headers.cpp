#include "project/metadata_headers.h"

#include <vector>

namespace tolve {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The parser's header pattern: a field name of printable ASCII other than
// ':' followed by ':', an mbox "From " line, or a continuation line.
bool is_header_line(std::string_view line) {
  if (line.starts_with("From ") || is_blank(line[0])) return true;
  for (char c : line) {
    if (c == ':') return true;
    if (c < '\x21' || c > '\x7e') return false;
  }
  return false;
}

// The lines before the first line that is not a header line (a blank line
// or the start of the body), each with its "\n".
std::vector<std::string_view> header_block(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(0, end);
    if (!is_header_line(line)) break;
    lines.push_back(line);
    text.remove_prefix(end);
  }
  return lines;
}

// textwrap.dedent: lines of blanks alone are emptied, then the longest run
// of blanks that starts every other line is taken off each of them.
std::string dedent(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::optional<std::string_view> margin;
  for (auto& line : lines) {
    std::size_t indent = 0;
    while (indent < line.size() && is_blank(line[indent])) ++indent;
    if (indent == line.size()) {
      line = {};
      continue;
    }
    std::string_view own = line.substr(0, indent);
    if (!margin) {
      margin = own;
    } else {
      std::size_t common = 0;
      while (common < margin->size() && common < own.size() && (*margin)[common] == own[common])
        ++common;
      margin = margin->substr(0, common);
    }
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    std::string_view line = lines[i];
    if (margin && !line.empty()) line.remove_prefix(margin->size());
    out += line;
  }
  return out;
}

// The stored value of a header from its lines: the first line after the
// colon without leading blanks, the continuation lines as they are, no line
// ends at the end; a value running over several lines is then dedented as
// importlib.metadata does, after indenting its first line by eight blanks.
std::string header_value(const std::vector<std::string_view>& lines) {
  std::string_view first = lines.front();
  first.remove_prefix(first.find(':') + 1);
  while (!first.empty() && is_blank(first.front())) first.remove_prefix(1);
  std::string value(first);
  for (std::size_t i = 1; i < lines.size(); ++i) value += lines[i];
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  if (value.find('\n') == std::string::npos) return value;
  return dedent(std::string(8, ' ') + value);
}

}  // namespace

std::optional<std::string> metadata_header(std::string_view text, std::string_view name) {
  std::vector<std::string_view> lines = header_block(text);
  std::vector<std::string_view> field;  // the lines of the header being read
  auto field_matches = [&] {
    return !field.empty() &&
           equals_ignoring_ascii_case(field.front().substr(0, field.front().find(':')), name);
  };
  for (std::size_t number = 0; number < lines.size(); ++number) {
    std::string_view line = lines[number];
    if (is_blank(line[0])) {
      // A continuation with no header before it is dropped.
      if (!field.empty()) field.push_back(line);
      continue;
    }
    if (field_matches()) return header_value(field);
    field.clear();
    if (line.starts_with("From ")) {
      // An envelope line: skipped first, ends the headers last, else dropped.
      if (number > 0 && number == lines.size() - 1) return std::nullopt;
      continue;
    }
    if (line[0] == ':') continue;  // no field name: dropped
    field.push_back(line);
  }
  if (field_matches()) return header_value(field);
  return std::nullopt;
}

}  // namespace tolve
