/*
 * Parses a dependency specifier into a Requirement and prints one back. Parser walks a single
 * Scanner from left to right: the name, optional bracketed extras, then either "@" and a URL or
 * version clauses, then an optional ";" and marker. Only once the whole text has been read does it
 * build the SpecifierSet, so a grammar error anywhere is reported before an error inside a clause.
 * A SyntaxError escaping the parser leaves parse as an InvalidRequirement carrying the marked-up
 * text. Equality folds the name and extras to canonical form, so their spelling does not matter.
 */
#include "pep/requirement.h"

#include <algorithm>

#include "pep/errors.h"
#include "pep508_scanner.h"

namespace pep {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // requirement = name extras? (("@" url) | specifier)? (";" marker)?
  Requirement requirement() {
    Requirement r;
    s_.skip_blanks();
    auto name = s_.identifier();
    if (!name) s_.fail("Expected package name at the start of dependency specifier");
    r.name = *name;
    s_.skip_blanks();
    extras(r);
    s_.skip_blanks();
    if (s_.skip('@')) {
      url_details(r);
    } else {
      specifier_details(r);
    }
    // Checked before parse_clauses, so a stray token after the clauses or URL is reported ahead of
    // a clause that the set would refuse.
    if (!s_.at_end()) s_.fail("Expected end of dependency specifier");
    parse_clauses(r);
    return r;
  }

 private:
  void extras(Requirement& r) {
    // An empty pair "[]" is accepted and adds no extra. The open position lets an unclosed bracket
    // be marked from "[" to where reading stopped: "foo[a" marks columns 3 to 5.
    if (!s_.peek('[')) return;
    std::size_t open = s_.position();
    s_.skip('[');
    s_.skip_blanks();
    if (auto first = s_.identifier()) {
      r.extras.emplace(*first);
      for (;;) {
        s_.skip_blanks();
        // Two names with only blanks between them, as in "foo[a b]", are refused here, with the
        // caret under the second name.
        if (s_.peek_identifier()) s_.fail("Expected comma between extra names");
        if (!s_.skip(',')) break;
        s_.skip_blanks();
        auto extra = s_.identifier();
        if (!extra) s_.fail("Expected extra name after comma");
        r.extras.emplace(*extra);
      }
    }
    s_.skip_blanks();
    if (!s_.skip(']')) {
      s_.fail("Expected matching RIGHT_BRACKET for LEFT_BRACKET, after extras", open,
              s_.position());
    }
  }

  void url_details(Requirement& r) {
    s_.skip_blanks();
    std::size_t url_start = s_.position();
    auto url = s_.url();
    if (!url) s_.fail("Expected URL after @");
    r.url = std::string(*url);
    if (s_.at_end()) return;
    // skip_blanks counts only blanks and tabs. A line break or other white space ends the URL but
    // then fails here, as "foo @ u\n" does.
    if (!s_.skip_blanks()) s_.fail("Expected whitespace after URL");
    if (s_.at_end()) return;
    // The span starts at the URL, so "foo @ u x" marks both the URL and the blank after it.
    marker(r, url_start, "semicolon (after URL and whitespace)");
  }

  void specifier_details(Requirement& r) {
    // The clause span is kept so that a clause the set refuses later can still be marked in the
    // source.
    clauses_start_ = s_.position();
    clauses_ = specifier();
    clauses_end_ = s_.position();
    s_.skip_blanks();
    if (s_.at_end()) return;
    // The message depends on whether any clause was read: "foo<0!" reads none, so it names the
    // semicolon after the name.
    marker(r, clauses_start_,
           clauses_.empty() ? "semicolon (after name with no version specifier)"
                            : "comma (within version specifier), semicolon (after version "
                              "specifier)");
  }

  // Only a text that the grammar accepts as a whole has its clauses parsed.
  void parse_clauses(Requirement& r) {
    // A list accepted whole was already parsed. Otherwise clauses_ is split here, and for a URL
    // requirement it is still empty, which gives an empty set.
    if (parsed_) {
      r.specifier = std::move(*parsed_);
      return;
    }
    try {
      r.specifier = SpecifierSet::parse(clauses_);
    } catch (const InvalidSpecifier& e) {
      // The set's message is shown, but the span marks the clauses in the original text, as the
      // "foo===1,2" test checks.
      s_.fail(e.what(), clauses_start_, clauses_end_);
    }
  }

  // The clauses, optionally in parentheses, joined by commas.
  std::string specifier() {
    std::size_t open = s_.position();
    bool parenthesised = s_.skip('(');
    s_.skip_blanks();
    // The whole-list reading is tried first. Only when it fails does the scanner read clause
    // tokens, which can report wildcard and local-label errors.
    std::string clauses = whole_list();
    if (!parsed_) clauses = clause_by_clause();
    s_.skip_blanks();
    if (parenthesised && !s_.skip(')')) {
      s_.fail("Expected matching RIGHT_PARENTHESIS for LEFT_PARENTHESIS, after version specifier",
              open, s_.position());
    }
    return clauses;
  }

  // A list that the set parser accepts as a whole, its commas standing only
  // between clauses and after the last: the clause tokens below cannot end an
  // arbitrary-equality clause at a comma. Nothing is read when it fails.
  std::string whole_list() {
    auto list = s_.peek_specifier_list();
    if (!list) return {};
    try {
      parsed_ = SpecifierSet::parse(*list);
    } catch (const InvalidSpecifier&) {
      return {};
    }
    // "===a, >=1" has one comma and two clauses, so it passes. ">=1," has one comma, one clause
    // and a trailing comma, so it passes too. "===a,,>=1" has two commas but only two clauses,
    // because the set skips the empty piece, so it is refused.
    auto commas = static_cast<std::size_t>(std::count(list->begin(), list->end(), ','));
    std::size_t count = parsed_->clauses().size();
    std::string_view trimmed = list->substr(0, list->find_last_not_of(" \t") + 1);
    bool trailing_comma = count > 0 && count == commas && trimmed.ends_with(',');
    if (count != commas + 1 && !trailing_comma) {
      // Reset so that parse_clauses does not take a set for text the scanner never advanced past.
      parsed_.reset();
      return {};
    }
    s_.advance(list->size());
    return std::string(*list);
  }

  std::string clause_by_clause() {
    std::string clauses;
    while (auto clause = s_.specifier()) {
      // The token ends at the current position, so subtracting its length gives where it began;
      // that point anchors the error spans below.
      std::size_t clause_start = s_.position() - clause->size();
      clauses += *clause;
      if (s_.at_wildcard_trail()) {
        // The span reaches one past the position to take in the trail: "foo>=1.*" puts tildes from
        // ">" to "." and the caret under "*".
        s_.fail(wildcard_message(*clause), clause_start, s_.position() + 1);
      }
      if (s_.at_local_label_trail()) {
        s_.fail("Local version label can only be used with `==` or `!=` operators", clause_start,
                s_.position());
      }
      s_.skip_blanks();
      if (!s_.skip(',')) break;
      // Blanks between clauses are dropped; the string keeps only clause text and commas for
      // SpecifierSet::parse to split.
      clauses += ',';
      s_.skip_blanks();
    }
    return clauses;
  }

  static std::string_view wildcard_message(std::string_view clause) {
    // "==1.0a1" counts as exclusive, so its wildcard is blamed on the pre-release. "===" is kept
    // out of the "==" test.
    bool exclusive =
        clause.starts_with("!=") || (clause.starts_with("==") && !clause.starts_with("==="));
    return exclusive
               ? ".* suffix cannot be used with pre-release, post-release, dev or local versions"
               : ".* suffix can only be used with `==` or `!=` operators";
  }

  void marker(Requirement& r, std::size_t span_start, std::string_view expected) {
    // The span runs from the URL or clause start to where the semicolon was expected.
    if (!s_.skip(';')) {
      s_.fail("Expected " + std::string(expected) + " or end", span_start, s_.position());
    }
    r.marker = detail::parse_marker(s_);
    s_.skip_blanks();
  }

  detail::Scanner s_;
  // Clause text joined by commas, split by SpecifierSet::parse only after the grammar accepts the
  // whole text; it stays empty when no clause was read.
  std::string clauses_;
  std::size_t clauses_start_ = 0;
  std::size_t clauses_end_ = 0;
  std::optional<SpecifierSet> parsed_;  // the clauses, when read as a whole list
};

}  // namespace

Requirement Requirement::parse(std::string_view text) {
  try {
    return Parser(text).requirement();
  } catch (const detail::SyntaxError& e) {
    throw InvalidRequirement(e.what());
  }
}

std::string Requirement::str() const {
  std::string out = name;
  if (!extras.empty()) {
    out += '[';
    for (const auto& extra : extras) {
      // The first extra follows "[" directly and every later one gets a comma. Extras come out in
      // the set's order, and "foo[]" prints as "foo".
      if (out.back() != '[') out += ',';
      out += extra;
    }
    out += ']';
  }
  if (!specifier.empty()) out += specifier.str();
  if (url) {
    out += " @ ";
    out += *url;
    // The blank before "; " keeps the semicolon out of the URL on reparsing, since a URL runs to
    // the next white space.
    if (marker) out += ' ';
  }
  if (marker) {
    out += "; ";
    out += marker->str();
  }
  return out;
}

std::set<std::string> Requirement::canonical_extras() const {
  std::set<std::string> out;
  for (const auto& extra : extras) out.insert(canonicalize_name(extra));
  return out;
}

bool operator==(const Requirement& a, const Requirement& b) {
  // Only the name and extras are canonicalized here; specifier, URL and marker compare as their
  // own types define.
  return canonicalize_name(a.name) == canonicalize_name(b.name) &&
         a.canonical_extras() == b.canonical_extras() && a.specifier == b.specifier &&
         a.url == b.url && a.marker == b.marker;
}

}  // namespace pep
