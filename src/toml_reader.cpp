// toml11 reads the scalar values and keys; the document's structure (tables,
// arrays of tables, dotted keys, inline tables and arrays) is built here, by
// the rules of TOML 1.0 as Python's tomllib applies them: toml11's own table
// merging rejects some valid documents and accepts some invalid ones.
#include "toml_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <utf8proc.h>

#include "errors.h"

namespace tolve {
namespace {

namespace td = toml::detail;
using Key = std::vector<std::string>;

// What each key path of the document has been declared as so far.
class Flags {
 public:
  // Containers opened by dotted keys may not be reopened by later sections.
  void add_pending(Key key) { pending_.push_back(std::move(key)); }
  // Runs at each table header, so the dotted keys of the section just ended become explicit and a
  // later header naming one fails as declared twice; waiting lets b.c.d = 1 and b.c.e = 2 share
  // b.c within their own section.
  void finalize_pending() {
    for (const auto& key : pending_) node(key).explicit_nest = true;
    pending_.clear();
  }
  // A new element of an array of tables starts with no flags.
  void unset_all(const Key& key) {
    // Walks to the parent without creating nodes; a missing part means no flags to clear. Erasing
    // the last part drops the flags of its whole subtree, so the tables under the previous element
    // may be declared again in the new one.
    auto* level = &root_;
    for (std::size_t i = 0; i + 1 < key.size(); ++i) {
      auto it = level->find(key[i]);
      if (it == level->end()) return;
      level = &it->second.nested;
    }
    level->erase(key.back());
  }
  void set_explicit(const Key& key) { node(key).explicit_nest = true; }
  // Inline tables and arrays are closed, with everything inside them.
  void set_frozen(const Key& key) { node(key).frozen = true; }

  bool is_explicit(const Key& key) const {
    const Node* found = find(key);
    return found && found->explicit_nest;
  }
  // Unlike is_explicit, a frozen flag on any prefix counts, so every key inside an inline table or
  // static array is closed too.
  bool is_frozen(const Key& key) const {
    const auto* level = &root_;
    for (const auto& part : key) {
      auto it = level->find(part);
      if (it == level->end()) return false;
      if (it->second.frozen) return true;
      level = &it->second.nested;
    }
    return false;
  }

 private:
  // Flags of one key part; nested holds the following parts, so the tree mirrors the document's
  // key paths.
  struct Node {
    bool explicit_nest = false;
    bool frozen = false;
    std::map<std::string, Node> nested;
  };

  // Creates missing nodes on the way; the key needs at least one part, since current is
  // dereferenced at the end.
  Node& node(const Key& key) {
    auto* level = &root_;
    Node* current = nullptr;
    for (const auto& part : key) {
      current = &(*level)[part];
      level = &current->nested;
    }
    return *current;
  }
  const Node* find(const Key& key) const {
    const auto* level = &root_;
    const Node* current = nullptr;
    for (const auto& part : key) {
      auto it = level->find(part);
      if (it == level->end()) return nullptr;
      current = &it->second;
      level = &current->nested;
    }
    return current;
  }

  std::map<std::string, Node> root_;
  // Prefixes made by dotted keys in the current section, waiting for the next header.
  std::vector<Key> pending_;
};

// {"a", "b"} gives "a.b"; quoted parts are not quoted again.
std::string dotted(const Key& key) {
  std::string text;
  for (const auto& part : key) text += (text.empty() ? "" : ".") + part;
  return text;
}

bool is_bare_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The first line of a toml11 message, without its "[error] toml::fn:" prefix.
std::string toml11_reason(const std::string& message) {
  auto text = message.substr(0, message.find('\n'));
  if (text.rfind("[error] ", 0) == 0) text.erase(0, 8);
  // Drops everything up to the first ": " only when the text starts with "toml::"; "toml::f: bad"
  // leaves "bad".
  if (auto colon = text.find(": "); text.rfind("toml::", 0) == 0 && colon != std::string::npos) {
    text.erase(0, colon + 2);
  }
  if (text.empty() || text.back() == ':') return "Invalid value";
  return text;
}

[[noreturn]] void fail_at(std::string_view text, std::size_t offset, const std::string& reason) {
  auto before = text.substr(0, offset);
  auto line = 1 + std::count(before.begin(), before.end(), '\n');
  auto line_start = before.rfind('\n');
  auto column = line_start == std::string_view::npos ? offset + 1 : offset - line_start;
  throw TomlDecodeError(fmt::format("{} (at line {}, column {})", reason, line, column));
}

class Reader {
 public:
  explicit Reader(std::string text) : loc_("document", std::move(text)) {}

  // Reads statements until the end; a toml11 exception from any step becomes a TomlDecodeError at
  // the cursor's position.
  TomlValue read() {
    try {
      while (statement()) {
      }
    } catch (const toml::exception& e) {
      fail(toml11_reason(e.what()));
    }
    // root_ is moved out, so a Reader serves one read.
    return std::move(root_);
  }

 private:
  bool at_end() const { return loc_.iter() == loc_.end(); }
  // Yields '\0' past the end, so checks for ']', '}', ',' or '\n' at the end of the text fail
  // instead of reading beyond it.
  char peek(std::ptrdiff_t ahead = 0) const {
    return loc_.end() - loc_.iter() > ahead ? *(loc_.iter() + ahead) : '\0';
  }
  bool looking_at(std::string_view text) const {
    if (loc_.end() - loc_.iter() < static_cast<std::ptrdiff_t>(text.size())) return false;
    return std::equal(text.begin(), text.end(), loc_.iter());
  }

  [[noreturn]] void fail(const std::string& reason) const {
    fail_at(std::string_view(loc_.begin(), loc_.end()),
            static_cast<std::size_t>(loc_.iter() - loc_.begin()), reason);
  }

  void skip_ws() { td::lex_ws::invoke(loc_); }

  void skip_comment() {
    if (peek() != '#') return;
    td::lex_comment::invoke(loc_);
    // The comment lexer stops at the first character it does not take, so anything but a line end
    // or the end here is one a comment may not hold.
    if (!at_end() && peek() != '\n') fail("Illegal character in comment");
  }

  // Blanks, line ends and comments, as an array may hold between its values.
  void skip_array_space() {
    for (;;) {
      skip_ws();
      // Arrays may span lines, so line ends are skipped here as well.
      if (peek() == '\n') {
        loc_.advance();
      } else if (peek() == '#') {
        skip_comment();
      } else {
        return;
      }
    }
  }

  // One line: blank, a key/value pair or a table header, with an optional
  // comment. False at the end of the document.
  bool statement() {
    skip_ws();
    if (at_end()) return false;
    char c = peek();
    if (c == '\n') {
      loc_.advance();
      return true;
    }
    if (is_bare_key_char(c) || c == '"' || c == '\'') {
      key_value_pair();
    } else if (c == '[') {
      // Must come before the header is read, so a header naming a dotted key of the section just
      // ended counts as a redeclaration.
      flags_.finalize_pending();
      if (peek(1) == '[') {
        array_table_header();
      } else {
        table_header();
      }
    } else if (c != '#') {
      fail("Invalid statement");
    }
    skip_ws();
    skip_comment();
    if (at_end()) return false;
    if (peek() != '\n') fail("Expected newline or end of document after a statement");
    loc_.advance();
    return true;
  }

  Key key() {
    // Reads the whole dotted key with its parts unquoted; blanks after it are skipped so the
    // caller can look for '=' or ']'.
    auto parsed = td::parse_key(loc_);
    if (!parsed) fail("Invalid initial character for a key part");
    skip_ws();
    return parsed.unwrap().first;
  }

  void table_header() {
    loc_.advance();
    skip_ws();
    auto name = key();
    // Explicit means declared by a header or by dotted keys of an earlier section; frozen means
    // inside an inline table or static array.
    if (flags_.is_explicit(name) || flags_.is_frozen(name)) {
      fail(fmt::format("Cannot declare {} twice", dotted(name)));
    }
    flags_.set_explicit(name);
    // nest enters the last element of an array of tables, so [a.b] after [[a]] lands in the newest
    // a; a scalar on the path fails.
    if (!nest(name, true)) fail("Cannot overwrite a value");
    if (peek() != ']') fail("Expected ']' at the end of a table declaration");
    loc_.advance();
    header_ = std::move(name);
  }

  void array_table_header() {
    loc_.advance(2);
    skip_ws();
    auto name = key();
    if (flags_.is_frozen(name)) fail(fmt::format("Cannot mutate immutable namespace {}", dotted(name)));
    // Clears the flags left by the previous element before marking the path explicit, so each
    // [[a]] starts with undeclared subtables.
    flags_.unset_all(name);
    flags_.set_explicit(name);
    if (!append_nest_to_list(name)) fail("Cannot overwrite a value");
    if (!looking_at("]]")) fail("Expected ']]' at the end of an array declaration");
    loc_.advance(2);
    header_ = std::move(name);
  }

  void key_value_pair() {
    auto [name, value] = key_and_value();
    // Each prefix of the dotted key under the current header may not be one a header declared; it
    // is queued to become explicit at the next header.
    Key parent = header_;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
      parent.push_back(name[i]);
      if (flags_.is_explicit(parent)) fail(fmt::format("Cannot redefine namespace {}", dotted(parent)));
      flags_.add_pending(parent);
    }
    if (flags_.is_frozen(parent)) {
      fail(fmt::format("Cannot mutate immutable namespace {}", dotted(parent)));
    }
    // Missing tables on the path are created; under [[x]] a dotted key goes into the last element.
    auto* table = nest(parent, true);
    if (!table || table->contains(name.back())) fail("Cannot overwrite a value");
    // An inline table or array closes its whole path to later headers and dotted keys.
    if (value.is_table() || value.is_array()) {
      Key full = header_;
      full.insert(full.end(), name.begin(), name.end());
      flags_.set_frozen(full);
    }
    table->emplace(name.back(), std::move(value));
  }

  std::pair<Key, TomlValue> key_and_value() {
    auto name = key();
    if (peek() != '=') fail("Expected '=' after a key in a key/value pair");
    loc_.advance();
    skip_ws();
    return {std::move(name), value()};
  }

  TomlValue value() {
    if (peek() == '[') return array();
    if (peek() == '{') return inline_table();
    auto parsed = td::parse_value<TomlValue>(loc_);
    if (!parsed) fail(toml11_reason(parsed.unwrap_err()));
    auto value = std::move(parsed.unwrap());
    check_scalar(value);
    return value;
  }

  TomlValue array() {
    loc_.advance();
    TomlArray items;
    skip_array_space();
    // A ',' right before ']' is allowed: after it the loop condition finds ']' and stops.
    while (peek() != ']') {
      items.push_back(value());
      skip_array_space();
      if (peek() == ']') break;
      if (peek() != ',') fail("Unclosed array");
      loc_.advance();
      skip_array_space();
    }
    loc_.advance();
    return items;
  }

  TomlValue inline_table() {
    loc_.advance();
    TomlValue result = TomlTable{};
    // Fresh flags for each inline table, so its keys are checked only against each other.
    Flags flags;
    skip_ws();
    if (peek() == '}') {
      loc_.advance();
      return result;
    }
    for (;;) {
      auto [name, value] = key_and_value();
      if (flags.is_frozen(name)) {
        fail(fmt::format("Cannot mutate immutable namespace {}", dotted(name)));
      }
      // Without into_arrays a dotted key inside an inline table never reaches into an array.
      auto* table = nest(result, Key(name.begin(), name.end() - 1), false);
      if (!table) fail("Cannot overwrite a value");
      if (table->contains(name.back())) {
        fail(fmt::format("Duplicate inline table key '{}'", name.back()));
      }
      bool closed = value.is_table() || value.is_array();
      table->emplace(name.back(), std::move(value));
      skip_ws();
      char c = peek();
      // A trailing ',' before '}' fails on the next turn, when key_and_value meets the '}'; at the
      // end c is '\0' and fails as unclosed.
      if (!at_end()) loc_.advance();
      if (c == '}') return result;
      if (c != ',') fail("Unclosed inline table");
      // Set only when another pair follows; no later key can reach the last one.
      if (closed) flags.set_frozen(name);
      skip_ws();
    }
  }

  // The table at the key path, made where it is missing; through an array
  // of tables into its last table when `into_arrays`. Null when a value
  // that is no table is in the way.
  static TomlTable* nest(TomlValue& root, const Key& key, bool into_arrays) {
    auto* table = &root.as_table();
    for (const auto& part : key) {
      auto it = table->find(part);
      // Each missing part becomes an empty table, appended to its parent.
      if (it == table->end()) it = table->emplace(part, TomlTable{}).first;
      TomlValue* value = &it.value();
      if (into_arrays && value->is_array()) {
        auto& array = value->as_array();
        if (array.empty()) return nullptr;
        value = &array.back();
      }
      if (!value->is_table()) return nullptr;
      table = &value->as_table();
    }
    return table;
  }
  TomlTable* nest(const Key& key, bool into_arrays) { return nest(root_, key, into_arrays); }

  // Makes a one-table array when the key is missing, or appends an empty table to an existing
  // array; any other value in the way fails.
  bool append_nest_to_list(const Key& key) {
    auto* table = nest(Key(key.begin(), key.end() - 1), true);
    if (!table) return false;
    auto it = table->find(key.back());
    if (it == table->end()) {
      table->emplace(key.back(), TomlArray{TomlValue(TomlTable{})});
      return true;
    }
    if (!it->second.is_array()) return false;
    it.value().as_array().push_back(TomlTable{});
    return true;
  }

  // toml11 wraps integers that do not fit in 64 bits, reads floats that
  // overflow as the largest finite one, and takes year 0 and second 60.
  void check_scalar(TomlValue& value) const {
    if (value.is_integer()) {
      // Reads the integer again from its source text, which toml11 keeps in the value's region.
      check_integer(td::get_region(value)->str());
    } else if (value.is_floating()) {
      // strtod gives infinity on overflow, replacing toml11's finite value: 1e1000 becomes inf.
      value = read_float(td::get_region(value)->str(), value.as_floating());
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

  void check_integer(std::string token) const {
    std::erase(token, '_');
    int base = 10;
    std::string_view digits = token;
    // A '0' and a letter mark the base: 'x' 16, 'o' 8, otherwise 2; a leading '+' is dropped since
    // from_chars does not take it, while '-' stays.
    if (digits.size() > 2 && digits[0] == '0' && std::isalpha(static_cast<unsigned char>(digits[1]))) {
      base = digits[1] == 'x' ? 16 : digits[1] == 'o' ? 8 : 2;
      digits.remove_prefix(2);
    } else if (!digits.empty() && digits[0] == '+') {
      digits.remove_prefix(1);
    }
    std::int64_t number;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
    // 9223372036854775808 is out of range; stopping short of the end fails too.
    if (error != std::errc() || end != digits.data() + digits.size()) {
      fail("Integer does not fit in 64 bits");
    }
  }

  static double read_float(std::string token, double parsed) {
    if (std::isinf(parsed) || std::isnan(parsed)) return parsed;
    std::erase(token, '_');
    return std::strtod(token.c_str(), nullptr);
  }

  void check_date(const toml::local_date& date) const {
    if (date.year < 1) fail("Invalid date: year 0");
  }

  void check_time(const toml::local_time& time) const {
    if (time.second > 59) fail("Invalid time: second must be in 0..59");
  }

  td::location loc_;
  TomlValue root_ = TomlTable{};
  Flags flags_;
  // Key path of the latest table header, empty before the first.
  Key header_;
};

// The first offset at which the bytes are not UTF-8, or npos.
std::size_t invalid_utf8_at(std::string_view bytes) {
  auto data = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
  auto size = static_cast<utf8proc_ssize_t>(bytes.size());
  // utf8proc_iterate returns a non-positive length on a bad sequence; the loop stops at the first
  // and reports where it starts.
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t c;
    auto length = utf8proc_iterate(data + at, size - at, &c);
    if (length <= 0) return static_cast<std::size_t>(at);
    at += length;
  }
  return std::string_view::npos;
}

// Line ends are read as "\n"; a carriage return alone stays and is rejected.
std::string normalize_line_ends(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only the '\r' of a "\r\n" pair is dropped; a lone one stays for parse_toml to reject.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

}  // namespace

TomlValue parse_toml(std::string_view bytes) {
  // UTF-8 is checked on the raw bytes, so the reported position refers to the input as given.
  if (auto at = invalid_utf8_at(bytes); at != std::string_view::npos) {
    fail_at(bytes, at, "Invalid UTF-8");
  }
  auto text = normalize_line_ends(bytes);
  // No TOML token holds a carriage return that does not end a line.
  if (auto at = text.find('\r'); at != std::string::npos) {
    fail_at(text, at, "Illegal carriage return");
  }
  return Reader(std::move(text)).read();
}

}  // namespace tolve
