/*
 * `value_text` passes text through unchanged and hands every other value to `value_repr`, which
 * dispatches on the TOML type. Arrays and tables recurse through `value_repr`, and every string,
 * keys included, goes through `quoted_text`. `quoted_text` decodes the UTF-8 one character at a
 * time and writes each one through `escaped`, which uses `printable` and `escaped_code`. Dates and
 * times use the TOML library's stream output.
 */
#include "project/value_text.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <sstream>

#include "text/utf8.h"

namespace tolve {
namespace {

bool printable(utf8proc_int32_t code) {
  // The space is in category Zs, so it is accepted before the category check.
  if (code == ' ') return true;
  switch (utf8proc_category(code)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return false;
    default:
      return true;
  }
}

std::string escaped_code(utf8proc_int32_t code) {
  if (code < 0x100) return fmt::format("\\x{:02x}", code);
  if (code < 0x10000) return fmt::format("\\u{:04x}", code);
  return fmt::format("\\U{:08x}", code);
}

std::string escaped(utf8proc_int32_t code, char quote) {
  switch (code) {
    case '\\':
      return "\\\\";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
  }
  // Only the chosen quote is escaped; the other one passes through as it is.
  if (code == quote) return std::string{'\\', quote};
  if (!printable(code)) return escaped_code(code);
  utf8proc_uint8_t bytes[4];
  auto length = utf8proc_encode_char(code, bytes);
  // A printable character is encoded back into its UTF-8 bytes; the returned length is the byte
  // count.
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// Python writes a float with the fewest digits that read back the same,
// and always with a decimal point or an exponent.
std::string float_repr(double number) {
  std::string text = fmt::format("{}", number);
  // fmt prints 1.0 as "1", so ".0" is added. "1e+16" has an 'e' and "inf" and "nan" have an 'n',
  // so they are left as they are. -0.0 becomes "-0.0".
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text;
}

template <typename T>
std::string toml_text(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string array_repr(const TomlArray& array) {
  std::string text = "[";
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (i > 0) text += ", ";
    // Nested arrays recurse here, one level of the stack per level of nesting.
    text += value_repr(array[i]);
  }
  return text + "]";
}

std::string table_repr(const TomlTable& table) {
  std::string text = "{";
  bool first = true;
  // Keys are written in the table's own iteration order.
  for (const auto& [key, value] : table) {
    if (!first) text += ", ";
    first = false;
    text += quoted_text(key) + ": " + value_repr(value);
  }
  return text + "}";
}

}  // namespace

std::string quoted_text(std::string_view text) {
  bool has_single = text.find('\'') != std::string_view::npos;
  bool has_double = text.find('"') != std::string_view::npos;
  // Double quotes only when the text holds a single quote and no double quote; for example, "both
  // ' and \"" keeps single quotes and escapes the ' inside.
  char quote = has_single && !has_double ? '"' : '\'';
  std::string out(1, quote);
  for (std::size_t pos = 0; pos < text.size();) {
    auto [code, length] = decode_utf8_at(text, pos);
    if (length == 0) {
      // A byte that starts no valid character is shown by its value.
      out += escaped_code(static_cast<unsigned char>(text[pos]));
      // Stepping one byte lets decoding pick up again at the next byte, so "bad\xff" gives
      // 'bad\xff'.
      length = 1;
    } else {
      out += escaped(static_cast<utf8proc_int32_t>(code), quote);
    }
    pos += length;
  }
  return out + quote;
}

std::string value_repr(const TomlValue& value) {
  switch (value.type()) {
    case toml::value_t::string:
      return quoted_text(value.as_string().str);
    case toml::value_t::boolean:
      return value.as_boolean() ? "True" : "False";
    case toml::value_t::integer:
      return fmt::format("{}", value.as_integer());
    case toml::value_t::floating:
      return float_repr(value.as_floating());
    case toml::value_t::array:
      return array_repr(value.as_array());
    case toml::value_t::table:
      return table_repr(value.as_table());
    case toml::value_t::offset_datetime:
      return toml_text(value.as_offset_datetime());
    case toml::value_t::local_datetime:
      return toml_text(value.as_local_datetime());
    case toml::value_t::local_date:
      return toml_text(value.as_local_date());
    case toml::value_t::local_time:
      return toml_text(value.as_local_time());
    case toml::value_t::empty:
      break;
  }
  // An empty value ends here as "None".
  return "None";
}

std::string value_text(const std::optional<TomlValue>& value) {
  if (!value) return "None";
  // Only top-level text stays unquoted; text inside arrays and tables goes through `value_repr`
  // and is quoted.
  if (value->is_string()) return value->as_string().str;
  return value_repr(*value);
}

}  // namespace tolve
