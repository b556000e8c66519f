/*
 * Reads template files from a package directory and fills their "{name}" fields. `read_template`
 * decodes the file as UTF-8 and then maps every line end to "\n". `render_template` makes one pass
 * over the text: it copies plain characters, turns doubled braces into single ones and looks each
 * field up in a name table built once per call. Malformed braces throw ValueError.
 */
#include "project/template.h"

#include <unordered_map>

#include "system/errors.h"
#include "system/file_text.h"

namespace tolve {
namespace {

// "\r\n" and a lone "\r" read as "\n", as a text file is read.
std::string with_line_feeds(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      result += text[i];
    } else {
      result += '\n';
      // Skipping the "\n" after "\r" makes "a\r\nb" read as "a\nb" rather than "a\n\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return result;
}

// Each name's value, the first given where a name is given twice.
std::unordered_map<std::string_view, std::string_view> by_name(const TemplateValues& values) {
  std::unordered_map<std::string_view, std::string_view> table;
  // emplace leaves an existing key in place, so the first value of a repeated name wins. The views
  // point into `values`, which outlives the table inside `render_template`.
  for (const auto& [name, value] : values) table.emplace(name, value);
  return table;
}

}  // namespace

std::string read_template(const Package& package, std::string_view file_name) {
  return with_line_feeds(read_utf8_file(package.dir / file_name));
}

std::string render_template(std::string_view text, const TemplateValues& values) {
  const auto table = by_name(values);
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Whether the next character repeats this one; for a brace, that means the escaped form.
    const bool doubled = i + 1 < text.size() && text[i + 1] == c;
    if (c == '}') {
      // "}}}" copies the first pair as "}", then fails on the third.
      if (!doubled) throw ValueError("Single '}' encountered in format string");
      result += '}';
      ++i;
    } else if (c != '{') {
      result += c;
    } else if (doubled) {
      result += '{';
      ++i;
    } else {
      // Stopping at either brace catches a nested "{": for "{a{b}" the search finds the "{" at
      // index 2 and throws.
      const size_t close = text.find_first_of("{}", i + 1);
      if (close == std::string_view::npos) {
        // A "{" that is the last character is a lone brace, as in "end {"; a "{" followed by more
        // text with no brace after it is an unclosed field, as in "a { b".
        throw ValueError(i + 1 == text.size() ? "Single '{' encountered in format string"
                                              : "expected '}' before end of string");
      }
      if (text[close] == '{') throw ValueError("unexpected '{' in field name");
      const std::string_view name = text.substr(i + 1, close - i - 1);
      if (name.empty()) throw ValueError("Format string contains positional fields");
      auto value = table.find(name);
      if (value == table.end()) throw MissingKey(std::string(name));
      result += value->second;
      // The loop's ++i then steps past the closing brace.
      i = close;
    }
  }
  return result;
}

}  // namespace tolve
