#include "toml/toml_scalar.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tolve::toml_scalar {
namespace {

namespace td = toml::detail;

bool is_bare_key_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// The first line of a toml11 message, without its "[error] toml::fn:" prefix.
std::string toml11_reason(const std::string& message) {
  auto text = message.substr(0, message.find('\n'));
  if (text.rfind("[error] ", 0) == 0) text.erase(0, 8);
  if (text.rfind("toml::", 0) == 0) {
    auto colon = text.find(": ");
    text.erase(0, colon == std::string::npos ? text.size() : colon + 2);
  }
  if (text.empty() || text.back() == ':') return "Invalid value";
  return text;
}

// The end of the closing delimiter of a multi-line string that starts at 0,
// with the up to two quotes of the content that may stand before it.
std::size_t multi_line_string_length(std::string_view text, char quote) {
  std::string_view delimiter = quote == '"' ? "\"\"\"" : "'''";
  std::size_t i = 3;
  while (i < text.size()) {
    if (quote == '"' && text[i] == '\\') {
      i += 2;
    } else if (text.substr(i, 3) == delimiter) {
      i += 3;
      for (int extra = 0; extra < 2 && i < text.size() && text[i] == quote; ++extra) ++i;
      return i;
    } else {
      ++i;
    }
  }
  return text.size();
}

// A one-line string ends at its closing quote, or before the line end.
std::size_t string_length(std::string_view text, char quote) {
  std::size_t i = 1;
  while (i < text.size() && text[i] != '\n') {
    if (quote == '"' && text[i] == '\\') {
      i += 2;
    } else if (text[i++] == quote) {
      return i;
    }
  }
  return std::min(i, text.size());
}

// Numbers, booleans, dates and times: letters, digits and "_+-.:", and a
// blank between the date and the time of a date-time.
std::size_t bare_length(std::string_view text) {
  auto is_part = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-' ||
           c == '.' || c == ':';
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_part(text[i])) {
      ++i;
    } else if (text[i] == ' ' && i == 10 && text[4] == '-' && i + 1 < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

std::size_t token_length(std::string_view text) {
  char c = text.empty() ? '\0' : text[0];
  if (c != '"' && c != '\'') return bare_length(text);
  std::string_view triple = c == '"' ? "\"\"\"" : "'''";
  if (text.substr(0, 3) == triple) return multi_line_string_length(text, c);
  return string_length(text, c);
}

template <typename T>
TomlValue take(toml::result<std::pair<T, td::region>, std::string> result) {
  if (!result) throw Invalid{0, toml11_reason(result.unwrap_err())};
  return TomlValue(std::move(result.unwrap().first));
}

TomlValue parse_token(td::location& token) {
  auto type = td::guess_value_type(token);
  if (!type) throw Invalid{0, toml11_reason(type.unwrap_err())};
  switch (type.unwrap()) {
    case toml::value_t::boolean:
      return take(td::parse_boolean(token));
    case toml::value_t::integer:
      // toml11 overflows reading a long binary number, even one of zeros:
      // only its spelling is checked here, `check` reads the number.
      if (token.end() - token.iter() > 2 && token.iter()[1] == 'b') {
        if (!td::lex_bin_int::invoke(token)) throw Invalid{0, "Invalid value"};
        return TomlValue(toml::integer(0));
      }
      return take(td::parse_integer(token));
    case toml::value_t::floating:
      return take(td::parse_floating(token));
    case toml::value_t::string:
      return take(td::parse_string(token));
    case toml::value_t::offset_datetime:
      return take(td::parse_offset_datetime(token));
    case toml::value_t::local_datetime:
      return take(td::parse_local_datetime(token));
    case toml::value_t::local_date:
      return take(td::parse_local_date(token));
    case toml::value_t::local_time:
      return take(td::parse_local_time(token));
    default:
      throw Invalid{0, "Invalid value"};
  }
}

// The number, read again: toml11 wraps integers that do not fit in 64 bits.
std::int64_t read_integer(std::string token) {
  std::erase(token, '_');
  int base = 10;
  std::string_view digits = token;
  if (digits.size() > 2 && digits[0] == '0' &&
      std::isalpha(static_cast<unsigned char>(digits[1]))) {
    base = digits[1] == 'x' ? 16 : digits[1] == 'o' ? 8 : 2;
    digits.remove_prefix(2);
  } else if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
  }
  std::int64_t number;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    throw Invalid{0, "Integer does not fit in 64 bits"};
  }
  return number;
}

// toml11 reads a float that overflows as the largest finite one; Python
// reads it as an infinity.
double read_float(std::string token, double parsed) {
  if (std::isinf(parsed) || std::isnan(parsed)) return parsed;
  std::erase(token, '_');
  return std::strtod(token.c_str(), nullptr);
}

// toml11 takes year 0 and second 60, which Python's dates and times lack.
void check_date(const toml::local_date& date) {
  if (date.year < 1) throw Invalid{0, "Invalid date: year 0"};
}

void check_time(const toml::local_time& time) {
  if (time.second > 59) throw Invalid{0, "Invalid time: second must be in 0..59"};
}

void check(TomlValue& value, const std::string& token) {
  if (value.is_integer()) {
    value = read_integer(token);
  } else if (value.is_floating()) {
    value = read_float(token, value.as_floating());
  } else if (value.is_local_date()) {
    check_date(value.as_local_date());
  } else if (value.is_local_time()) {
    check_time(value.as_local_time());
  } else if (value.is_local_datetime()) {
    check_date(value.as_local_datetime().date);
    check_time(value.as_local_datetime().time);
  } else if (value.is_offset_datetime()) {
    check_date(value.as_offset_datetime().date);
    check_time(value.as_offset_datetime().time);
  }
}

// The characters that toml11 did not read.
void expect_whole(const td::location& token) {
  if (token.iter() != token.end()) {
    throw Invalid{static_cast<std::size_t>(token.iter() - token.begin()), "Invalid value"};
  }
}

}  // namespace

std::pair<TomlValue, std::size_t> read_value(std::string_view text) {
  auto length = token_length(text);
  if (length == 0) throw Invalid{0, "Invalid value"};
  std::string token(text.substr(0, length));
  td::location loc("document", token);
  try {
    auto value = parse_token(loc);
    expect_whole(loc);
    check(value, token);
    return {std::move(value), length};
  } catch (const toml::exception& e) {
    throw Invalid{0, toml11_reason(e.what())};
  }
}

bool is_key_start(char c) { return is_bare_key_char(c) || c == '"' || c == '\''; }

std::pair<std::string, std::size_t> read_key(std::string_view text) {
  char c = text.empty() ? '\0' : text[0];
  if (c != '"' && c != '\'') {
    auto length = static_cast<std::size_t>(
        std::find_if_not(text.begin(), text.end(), is_bare_key_char) - text.begin());
    if (length == 0) throw Invalid{0, "Invalid initial character for a key part"};
    return {std::string(text.substr(0, length)), length};
  }
  auto length = string_length(text, c);
  td::location loc("document", std::string(text.substr(0, length)));
  try {
    auto parsed = c == '"' ? td::parse_basic_string(loc) : td::parse_literal_string(loc);
    if (!parsed) throw Invalid{0, toml11_reason(parsed.unwrap_err())};
    expect_whole(loc);
    return {std::move(parsed.unwrap().first.str), length};
  } catch (const toml::exception& e) {
    throw Invalid{0, toml11_reason(e.what())};
  }
}

}  // namespace tolve::toml_scalar
