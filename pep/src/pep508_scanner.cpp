/*
 * Tokenises PEP 508 text for the marker and requirement parsers, which all share one position,
 * pos_. Each taker either consumes a token and returns it, or returns nullopt/false with pos_
 * unmoved, so callers can try alternatives in turn. Token-returning takers advance through take(),
 * where a length of zero means no token. ClauseReader measures a version clause on its own copy of
 * the position, and specifier() then takes that length. fail() throws SyntaxError carrying the
 * message, the source and a marker line.
 */
#include "pep508_scanner.h"

#include <array>

#include "text_rules.h"
#include "unicode_class.h"

namespace pep::detail {
namespace {

// Reads one version clause the way the clause grammar of the version
// standard does, greedy and in the order of its alternatives; `pos` ends
// after the longest prefix that forms a clause.
class ClauseReader {
 public:
  // `pos` is an index into the full `text`; read() measures from there and leaves the Scanner
  // itself untouched.
  ClauseReader(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  // The clause's length, 0 when none starts here.
  std::size_t read() {
    // For "===" the version is arbitrary: code points up to ';', ')' or any white space. decode_at
    // steps whole code points so multi-byte characters stay intact. With nothing after the
    // operator the result is 0, so a bare "===" is no clause.
    std::size_t start = pos_;
    if (literal("===")) {
      skip_spaces();
      std::size_t version_start = pos_;
      while (pos_ < text_.size() && text_[pos_] != ';' && text_[pos_] != ')' &&
             leading_space_length(text_.substr(pos_)) == 0) {
        pos_ += decode_at(text_, pos_).length;
      }
      return pos_ > version_start ? pos_ - start : 0;
    }
    // "===" is already handled, and two-character operators are tried before "<" and ">", so "<="
    // is never read as "<" followed by "=".
    bool exclusive = literal("==") || literal("!=");
    bool compatible = !exclusive && literal("~=");
    if (!exclusive && !compatible && !literal("<=") && !literal(">=") && !literal("<") &&
        !literal(">")) {
      return 0;
    }
    skip_spaces();
    word("v");
    // "~=" needs two release parts: "~=3" gives 0 and "~=3.8" gives a clause.
    if (!release(compatible ? 2 : 1)) return 0;
    // A wildcard is only read after "==" or "!=", and it ends the clause with no suffixes after
    // it.
    if (exclusive && literal(".*")) return pos_ - start;
    pre_release();
    post_release();
    dev_release();
    if (exclusive) local_label();
    return pos_ - start;
  }

 private:
  // Past the end this yields '\0', which is neither a digit nor a separator, so lookaheads need no
  // bounds checks of their own.
  char at(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

  bool literal(std::string_view s) {
    if (text_.substr(pos_, s.size()) != s) return false;
    pos_ += s.size();
    return true;
  }

  // Matches case-insensitively against a lower-case `w`; the size guard keeps the loop inside the
  // text.
  bool word(std::string_view w) {
    if (text_.size() - pos_ < w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (ascii_lower(text_[pos_ + i]) != w[i]) return false;
    }
    pos_ += w.size();
    return true;
  }

  // The first match wins, so the longer words come first in each list: "preview" before "pre",
  // "alpha" before "a". Otherwise "preview" would stop after "pre" and leave "view".
  template <std::size_t N>
  bool any_word(const std::array<std::string_view, N>& words) {
    for (auto w : words) {
      if (word(w)) return true;
    }
    return false;
  }

  void skip_spaces() {
    while (std::size_t n = leading_space_length(text_.substr(pos_))) pos_ += n;
  }

  void digits() {
    while (is_digit(at(pos_))) ++pos_;
  }

  // An optional epoch, then numbers joined by dots, at least `min_parts`.
  // Numbers followed by "!" are an epoch, whatever comes after it.
  bool release(int min_parts) {
    std::size_t digits_start = pos_;
    digits();
    if (pos_ > digits_start && at(pos_) == '!') {
      ++pos_;
    } else {
      pos_ = digits_start;
    }
    if (!is_digit(at(pos_))) return false;
    digits();
    int parts = 1;
    while (at(pos_) == '.' && is_digit(at(pos_ + 1))) {
      ++pos_;
      digits();
      ++parts;
    }
    return parts >= min_parts;
  }

  // An optional separator followed by one of `words`.
  template <std::size_t N>
  bool separated_word(const std::array<std::string_view, N>& words) {
    std::size_t start = pos_;
    if (is_separator(at(pos_))) {
      ++pos_;
      if (any_word(words)) return true;
      pos_ = start;
    }
    return any_word(words);
  }

  void number_after_separator() {
    if (is_separator(at(pos_))) ++pos_;
    digits();
  }

  void pre_release() {
    static constexpr std::array<std::string_view, 8> kWords = {"alpha", "beta", "preview", "pre",
                                                               "a",     "b",    "c",       "rc"};
    if (separated_word(kWords)) number_after_separator();
  }

  void post_release() {
    static constexpr std::array<std::string_view, 3> kWords = {"post", "rev", "r"};
    // A dash followed directly by digits, as in "1.0-1", is a post release with no word.
    if (at(pos_) == '-' && is_digit(at(pos_ + 1))) {
      ++pos_;
      digits();
    } else if (separated_word(kWords)) {
      number_after_separator();
    }
  }

  void dev_release() {
    static constexpr std::array<std::string_view, 1> kWords = {"dev"};
    if (separated_word(kWords)) number_after_separator();
  }

  void local_label() {
    // Each segment must start with an alphanumeric, so a trailing "+" or separator is left unread.
    if (at(pos_) != '+' || !is_ascii_alnum(at(pos_ + 1))) return;
    ++pos_;
    while (is_ascii_alnum(at(pos_))) ++pos_;
    while (is_separator(at(pos_)) && is_ascii_alnum(at(pos_ + 1))) {
      ++pos_;
      while (is_ascii_alnum(at(pos_))) ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_;
};

constexpr std::array<std::string_view, 20> kVariableSpellings = {
    "python_version",
    "python_full_version",
    "os_name",
    "os.name",
    "sys_platform",
    "sys.platform",
    "platform_release",
    "platform_system",
    "platform_version",
    "platform.version",
    "platform_machine",
    "platform.machine",
    "platform_python_implementation",
    "platform.python_implementation",
    "python_implementation",
    "implementation_name",
    "implementation_version",
    "extras",
    "extra",
    "dependency_groups",
};

bool is_lower_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z'); }

// Printable ASCII and tabs, but not ";" and ")", which end a list.
bool in_specifier_list(char c) {
  // Tab plus the printable ASCII range 0x20 to 0x7e.
  return c == '\t' || (c >= 0x20 && c <= 0x7e && c != ';' && c != ')');
}

}  // namespace

// Only spaces and tabs count; a newline stays unread. The result tells whether anything was
// skipped, which op() uses to require blanks after "not".
bool Scanner::skip_blanks() {
  std::size_t start = pos_;
  while (pos_ < source_.size() && (source_[pos_] == ' ' || source_[pos_] == '\t')) ++pos_;
  return pos_ > start;
}

bool Scanner::skip(char c) {
  if (!peek(c)) return false;
  ++pos_;
  return true;
}

// A zero length gives nullopt without moving, so each `take(n)` caller reports absence just by
// passing 0.
std::optional<std::string_view> Scanner::take(std::size_t length) {
  if (length == 0) return std::nullopt;
  auto token = source_.substr(pos_, length);
  pos_ += length;
  return token;
}

// Example: "foo-" extends over the dash, then backs off to length 3, where "o" meets "-" at a word
// boundary.
std::size_t Scanner::identifier_length() const {
  if (pos_ >= source_.size() || !is_ascii_alnum(source_[pos_]) ||
      !is_word_boundary(source_, pos_)) {
    return 0;
  }
  std::size_t end = pos_ + 1;
  while (end < source_.size() && (is_ascii_alnum(source_[end]) || is_separator(source_[end]))) {
    ++end;
  }
  // Like the pattern's closing `\b`: give back characters until the name
  // ends at a word boundary.
  while (end > pos_ && !is_word_boundary(source_, end)) --end;
  return end - pos_;
}

std::optional<std::string_view> Scanner::identifier() { return take(identifier_length()); }

// The first identical quote closes the string; a backslash does not stop it, so escapes are judged
// later by the decoder. The token includes both quotes.
std::optional<std::string_view> Scanner::quoted_string() {
  if (!peek('\'') && !peek('"')) return std::nullopt;
  auto close = source_.find(source_[pos_], pos_ + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return take(close + 1 - pos_);
}

std::optional<std::string_view> Scanner::comparison_op() {
  // Longest first, so "===" is not cut to "==" and "<=" is not cut to "<".
  static constexpr std::array<std::string_view, 8> kOps = {
      "===", "==", "~=", "!=", "<=", ">=", "<", ">"};
  for (auto op : kOps) {
    if (source_.substr(pos_, op.size()) == op) return take(op.size());
  }
  return std::nullopt;
}

// keyword() requires word boundaries, so "andos_name" yields no operator.
std::optional<std::string_view> Scanner::boolean_op() {
  for (std::string_view op : {"or", "and"}) {
    if (keyword(op)) return op;
  }
  return std::nullopt;
}

bool Scanner::keyword(std::string_view word) {
  if (source_.substr(pos_, word.size()) != word || !is_word_boundary(source_, pos_) ||
      !is_word_boundary(source_, pos_ + word.size())) {
    return false;
  }
  pos_ += word.size();
  return true;
}

// A boundary is needed before and after each spelling, so "os_namex" matches none of them.
std::optional<std::string_view> Scanner::variable() {
  if (!is_word_boundary(source_, pos_)) return std::nullopt;
  for (auto spelling : kVariableSpellings) {
    if (source_.substr(pos_, spelling.size()) == spelling &&
        is_word_boundary(source_, pos_ + spelling.size())) {
      return take(spelling.size());
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> Scanner::specifier() {
  return take(ClauseReader(source_, pos_).read());
}

// Any white space ends the address, so no line break can hide inside one.
std::optional<std::string_view> Scanner::url() {
  std::size_t end = pos_;
  while (end < source_.size() && leading_space_length(source_.substr(end)) == 0) ++end;
  return take(end - pos_);
}

// Looks ahead without moving. A run counts only when it is non-empty and ends at the end, ';' or
// ')'; a stop on any other byte, such as a newline, gives nullopt.
std::optional<std::string_view> Scanner::peek_specifier_list() const {
  std::size_t end = pos_;
  while (end < source_.size() && in_specifier_list(source_[end])) ++end;
  if (end == pos_ || (end < source_.size() && source_[end] != ';' && source_[end] != ')')) {
    return std::nullopt;
  }
  return source_.substr(pos_, end - pos_);
}

bool Scanner::at_wildcard_trail() const { return source_.substr(pos_, 2) == ".*"; }

// Lower-case only: the label that the clause reader could not take.
bool Scanner::at_local_label_trail() const {
  return pos_ + 1 < source_.size() && source_[pos_] == '+' && is_lower_alnum(source_[pos_ + 1]);
}

// Byte offsets are turned into code-point offsets so the marks line up under multi-byte text.
// Example: start 0 and end 15 give 15 tildes and then the caret.
void Scanner::fail(std::string_view message, std::size_t start, std::size_t end) const {
  std::size_t from = code_point_offset(source_, start);
  std::size_t to = code_point_offset(source_, end);
  std::string text(message);
  text += "\n    ";
  text += source_;
  text += "\n    ";
  text.append(from, ' ');
  if (to > from) text.append(to - from, '~');
  text += '^';
  throw SyntaxError(text);
}

}  // namespace pep::detail
