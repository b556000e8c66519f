// toml11 reads the scalar values and keys; the document's structure (tables,
// arrays of tables, dotted keys, inline tables and arrays) is built here, by
// the rules of TOML 1.0 as Python's tomllib applies them: toml11's own table
// merging rejects some valid documents and accepts some invalid ones.
#include "toml/toml_reader.h"

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "system/errors.h"
#include "text/utf8.h"
#include "toml/toml_scalar.h"

namespace tolve {
namespace {

namespace td = toml::detail;
using Key = std::vector<std::string>;

// What each key path of the document has been declared as so far.
class Flags {
 public:
  // Containers opened by dotted keys may not be reopened by later sections:
  // the key's prefixes of `from` parts and more, once the section ends.
  void add_pending(Key key, std::size_t from) { pending_.emplace_back(std::move(key), from); }
  void finalize_pending() {
    for (const auto& [key, from] : pending_) {
      auto* level = &root_;
      for (std::size_t i = 0; i < key.size(); ++i) {
        Node& current = (*level)[key[i]];
        if (i + 1 >= from) current.explicit_nest = true;
        level = &current.nested;
      }
    }
    pending_.clear();
  }
  // A new element of an array of tables starts with no flags.
  void unset_all(const Key& key) {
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
  // The length of the shortest prefix of `key`, of `from` parts or more,
  // that is declared explicitly; 0 when there is none.
  std::size_t first_explicit(const Key& key, std::size_t from) const {
    const auto* level = &root_;
    for (std::size_t i = 0; i < key.size(); ++i) {
      auto it = level->find(key[i]);
      if (it == level->end()) return 0;
      if (i + 1 >= from && it->second.explicit_nest) return i + 1;
      level = &it->second.nested;
    }
    return 0;
  }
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
  struct Node {
    bool explicit_nest = false;
    bool frozen = false;
    std::map<std::string, Node> nested;
  };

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
  std::vector<std::pair<Key, std::size_t>> pending_;
};

std::string dotted(const Key& key) {
  std::string text;
  for (const auto& part : key) text += (text.empty() ? "" : ".") + part;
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

  TomlValue read() {
    while (statement()) {
    }
    return std::move(root_);
  }

 private:
  bool at_end() const { return loc_.iter() == loc_.end(); }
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
    if (!at_end() && peek() != '\n') fail("Illegal character in comment");
  }

  // Blanks, line ends and comments, as an array may hold between its values.
  void skip_array_space() {
    for (;;) {
      skip_ws();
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
    if (toml_scalar::is_key_start(c)) {
      key_value_pair();
    } else if (c == '[') {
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

  // A dotted key; blanks may stand around the dots.
  Key key() {
    Key parts;
    for (;;) {
      auto [part, length] = read(toml_scalar::read_key);
      parts.push_back(std::move(part));
      skip_ws();
      if (peek() != '.') return parts;
      loc_.advance();
      skip_ws();
    }
  }

  // Reads one token with `reader` and moves past it.
  template <typename TokenReader>
  auto read(TokenReader reader) -> decltype(reader(std::string_view())) {
    try {
      auto result = reader(std::string_view(loc_.iter(), loc_.end()));
      loc_.advance(static_cast<std::ptrdiff_t>(result.second));
      return result;
    } catch (const toml_scalar::Invalid& e) {
      loc_.advance(static_cast<std::ptrdiff_t>(e.offset));
      fail(e.reason);
    }
  }

  void table_header() {
    loc_.advance();
    skip_ws();
    auto name = key();
    check_depth(name.size());
    if (flags_.is_explicit(name) || flags_.is_frozen(name)) {
      fail(fmt::format("Cannot declare {} twice", dotted(name)));
    }
    flags_.set_explicit(name);
    if (!nest(name, true)) fail("Cannot overwrite a value");
    if (peek() != ']') fail("Expected ']' at the end of a table declaration");
    loc_.advance();
    header_ = std::move(name);
  }

  void array_table_header() {
    loc_.advance(2);
    skip_ws();
    auto name = key();
    check_depth(name.size());
    if (flags_.is_frozen(name))
      fail(fmt::format("Cannot mutate immutable namespace {}", dotted(name)));
    flags_.unset_all(name);
    flags_.set_explicit(name);
    if (!append_nest_to_list(name)) fail("Cannot overwrite a value");
    if (!looking_at("]]")) fail("Expected ']]' at the end of an array declaration");
    loc_.advance(2);
    header_ = std::move(name);
  }

  void key_value_pair() {
    depth_ = header_.size();
    auto [name, value] = key_and_value();
    Key parent = header_;
    parent.insert(parent.end(), name.begin(), name.end() - 1);
    if (auto length = flags_.first_explicit(parent, header_.size() + 1)) {
      fail(fmt::format("Cannot redefine namespace {}",
                       dotted(Key(parent.begin(), parent.begin() + length))));
    }
    if (name.size() > 1) flags_.add_pending(parent, header_.size() + 1);
    if (flags_.is_frozen(parent)) {
      fail(fmt::format("Cannot mutate immutable namespace {}", dotted(parent)));
    }
    auto* table = nest(parent, true);
    if (!table || table->contains(name.back())) fail("Cannot overwrite a value");
    if (value.is_table() || value.is_array()) {
      Key full = header_;
      full.insert(full.end(), name.begin(), name.end());
      flags_.set_frozen(full);
    }
    table->emplace(name.back(), std::move(value));
  }

  // Tables and arrays nest by recursion wherever a document is read, written
  // out or dropped: each key part and each bracket counts one level, and the
  // levels are bounded, so a hostile document cannot exhaust the stack.
  void check_depth(std::size_t depth) const {
    if (depth > kMaxDepth) {
      fail(fmt::format("Tables and arrays nest more than {} levels deep", kMaxDepth));
    }
  }

  std::pair<Key, TomlValue> key_and_value() {
    auto name = key();
    check_depth(depth_ + name.size());
    if (peek() != '=') fail("Expected '=' after a key in a key/value pair");
    loc_.advance();
    skip_ws();
    depth_ += name.size();
    auto value = this->value();
    depth_ -= name.size();
    return {std::move(name), std::move(value)};
  }

  TomlValue value() {
    if (peek() == '[' || peek() == '{') {
      check_depth(++depth_);
      auto value = peek() == '[' ? array() : inline_table();
      --depth_;
      return value;
    }
    return read(toml_scalar::read_value).first;
  }

  TomlValue array() {
    loc_.advance();
    TomlArray items;
    skip_array_space();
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
      auto* table = nest(result, Key(name.begin(), name.end() - 1), false);
      if (!table) fail("Cannot overwrite a value");
      if (table->contains(name.back())) {
        fail(fmt::format("Duplicate inline table key '{}'", name.back()));
      }
      bool closed = value.is_table() || value.is_array();
      table->emplace(name.back(), std::move(value));
      skip_ws();
      char c = peek();
      if (!at_end()) loc_.advance();
      if (c == '}') return result;
      if (c != ',') fail("Unclosed inline table");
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

  static constexpr std::size_t kMaxDepth = 400;

  td::location loc_;
  std::size_t depth_ = 0;  // of the value being read
  TomlValue root_ = TomlTable{};
  Flags flags_;
  Key header_;
};

// Line ends are read as "\n"; a carriage return alone stays and is rejected.
std::string normalize_line_ends(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

}  // namespace

TomlValue parse_toml(std::string_view bytes) {
  if (auto at = invalid_utf8_offset(bytes); at != std::string_view::npos) {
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
