/*
 * Reads a template file from a package's directory with its line ends turned into "\n". It then
 * fills in "{name}" fields from name-value pairs, with "{{" and "}}" written as single braces. A
 * file that cannot be opened or read throws OsError, a misplaced brace throws ValueError, and a
 * field name with no value throws MissingKey.
 */
#include "template.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "errors.h"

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
      // "a\r\nb" and "a\rb" both give "a\nb": the "\n" after a "\r" is skipped.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return result;
}

// A linear scan; with duplicate names the first pair wins.
const std::string& value_of(const TemplateValues& values, const std::string& name) {
  for (const auto& [key, value] : values) {
    if (key == name) return value;
  }
  throw MissingKey(name);
}

}  // namespace

std::string read_template(const Package& package, std::string_view file_name) {
  const auto path = package.dir / file_name;
  // Binary mode keeps the bytes as they are; with_line_feeds does the line-end conversion.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw OsError(errno, path);
  std::string text;
  char buffer[8192];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) text.append(buffer, n);
  // A zero from fread ends the loop both at end of file and on an error; ferror tells them apart.
  if (std::ferror(file.get())) throw OsError(errno, path);
  return with_line_feeds(text);
}

std::string render_template(std::string_view text, const TemplateValues& values) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The next character is the same brace, so "{{" gives "{" and "}}" gives "}".
    const bool doubled = i + 1 < text.size() && text[i + 1] == c;
    if (c == '}') {
      if (!doubled) throw ValueError("Single '}' encountered in format string");
      result += '}';
      ++i;
    } else if (c != '{') {
      result += c;
    } else if (doubled) {
      result += '{';
      ++i;
    } else {
      // Finds the brace that ends the field: "{a{b}" stops at the inner "{", and "{x" finds none.
      const size_t close = text.find_first_of("{}", i + 1);
      if (close == std::string_view::npos) {
        throw ValueError(i + 1 == text.size() ? "Single '{' encountered in format string"
                                              : "expected '}' before end of string");
      }
      if (text[close] == '{') throw ValueError("unexpected '{' in field name");
      const std::string name(text.substr(i + 1, close - i - 1));
      // "{}" names nothing, which is refused.
      if (name.empty()) throw ValueError("Format string contains positional fields");
      result += value_of(values, name);
      i = close;
    }
  }
  return result;
}

}  // namespace tolve
