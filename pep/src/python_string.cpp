#include "python_string.h"

#include "unicode_class.h"

namespace pep::detail {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `count` hex digits at `pos`.
std::optional<char32_t> read_hex(std::string_view text, std::size_t pos, std::size_t count) {
  if (text.size() - pos < count) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    int digit = hex_digit(text[pos + i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

bool is_encodable(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

char simple_escape(char c) {
  switch (c) {
    case '\\':
      return '\\';
    case '\'':
      return '\'';
    case '"':
      return '"';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return 0;
  }
}

// Decodes the escape whose backslash is at `pos - 1`; advances `pos` past it.
bool decode_escape(std::string_view body, std::size_t& pos, std::string& out) {
  char c = body[pos];
  if (char simple = simple_escape(c)) {
    out += simple;
    ++pos;
    return true;
  }
  if (c == '\n') {  // a line continuation
    ++pos;
    return true;
  }
  if (c == '\r') {
    pos += (pos + 1 < body.size() && body[pos + 1] == '\n') ? 2 : 1;
    return true;
  }
  if (c >= '0' && c <= '7') {
    char32_t value = 0;
    for (std::size_t n = 0; n < 3 && pos < body.size() && body[pos] >= '0' && body[pos] <= '7';
         ++n, ++pos) {
      value = value * 8 + static_cast<char32_t>(body[pos] - '0');
    }
    append_utf8(out, value);
    return true;
  }
  std::size_t width = c == 'x' ? 2 : c == 'u' ? 4 : c == 'U' ? 8 : 0;
  if (width > 0) {
    auto value = read_hex(body, pos + 1, width);
    if (!value || !is_encodable(*value)) return false;
    append_utf8(out, *value);
    pos += 1 + width;
    return true;
  }
  if (c == 'N') return false;
  out += '\\';  // Python keeps an unknown escape as written
  return true;
}

}  // namespace

std::optional<std::string> decode_python_string(std::string_view literal) {
  std::string_view body = literal.substr(1, literal.size() - 2);
  std::string out;
  out.reserve(body.size());
  for (std::size_t pos = 0; pos < body.size();) {
    char c = body[pos++];
    if (c == '\n' || c == '\r' || c == '\0') return std::nullopt;
    // A lone surrogate, which no UTF-8 text holds: Python refuses a literal
    // with one. It arrives as the bytes that "surrogatepass" writes.
    if (c == '\xED' && pos < body.size() && (body[pos] & 0xE0) == 0xA0) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos == body.size() || !decode_escape(body, pos, out)) return std::nullopt;
  }
  return out;
}

std::string encode_python_string(std::string_view value) {
  bool has_double = value.find('"') != std::string_view::npos;
  char quote = has_double && value.find('\'') == std::string_view::npos ? '\'' : '"';
  std::string out(1, quote);
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\x00";
        break;
      case '"':
        // Only when the value holds both quotes; an escaped quote would end
        // the literal for the tokenizer, which knows no escapes.
        out += quote == '"' ? "\\x22" : "\"";
        break;
      default:
        out += c;
    }
  }
  out += quote;
  return out;
}

}  // namespace pep::detail
