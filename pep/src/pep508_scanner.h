// The tokens of requirement and marker texts, read in place as the parser
// asks for them: which token may come next depends on where the parser is.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pep::detail {

// A text that breaks the grammar. The message shows the text and marks the
// offending span under it; callers rethrow it as their own error type.
struct SyntaxError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

class Scanner {
 public:
  explicit Scanner(std::string_view source) : source_(source) {}

  std::string_view source() const { return source_; }
  std::size_t position() const { return pos_; }

  bool at_end() const { return pos_ == source_.size(); }
  // Blanks and tabs; returns whether there were any.
  bool skip_blanks();
  bool skip(char c);
  bool peek(char c) const { return pos_ < source_.size() && source_[pos_] == c; }

  // Each reads its token when it comes next and returns its text.
  std::optional<std::string_view> identifier();  // a project or extra name
  bool peek_identifier() const { return identifier_length() > 0; }
  std::optional<std::string_view> quoted_string();  // quotes included
  std::optional<std::string_view> comparison_op();
  std::optional<std::string_view> boolean_op();  // "and", "or"
  bool keyword(std::string_view word);           // "in", "not"
  std::optional<std::string_view> variable();    // as spelled, "os.name" included
  std::optional<std::string_view> specifier();   // one version clause
  std::optional<std::string_view> url();         // up to the next white space
  // What may be a whole list of version clauses: printable ASCII and tabs up
  // to a ";", a ")" or the end. It is left unread.
  std::optional<std::string_view> peek_specifier_list() const;
  void advance(std::size_t length) { pos_ += length; }

  // Whether a version trail that only "==" and "!=" accept comes next.
  bool at_wildcard_trail() const;
  bool at_local_label_trail() const;

  [[noreturn]] void fail(std::string_view message) const { fail(message, pos_, pos_); }
  [[noreturn]] void fail(std::string_view message, std::size_t start, std::size_t end) const;

 private:
  std::size_t identifier_length() const;
  std::optional<std::string_view> take(std::size_t length);

  std::string_view source_;
  std::size_t pos_ = 0;
};

}  // namespace pep::detail
