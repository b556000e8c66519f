// PEP 440 version specifiers and specifier sets.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pep/version.h"

namespace pep {

class Specifier {
 public:
  // One clause such as ">=3.11" or "==3.12.*", white space allowed around the
  // operator and the version. Throws InvalidSpecifier naming the text.
  static Specifier parse(std::string_view text);

  const std::string& op() const { return op_; }  // "~=", "==", "!=", "<=", ">=", "<", ">", "==="
  const std::string& version() const { return version_; }  // what follows the operator, as written

  // Containment by the standard's rules. A pre-release matches unless
  // `prereleases`, or without it the configured policy, is false: it is the
  // one candidate, so nothing better exists.
  // A text that is not a valid version matches only "===" with the same text.
  bool contains(const Version& v, std::optional<bool> prereleases = std::nullopt) const;
  bool contains(std::string_view version_text,
                std::optional<bool> prereleases = std::nullopt) const;

  std::string str() const { return op_ + version_; }  // operator followed by the version text

  // The pre-release policy the clause was given: what contains() follows
  // when its call gives none. No part of the clause's text or identity.
  std::optional<bool> configured_prereleases() const { return prereleases_; }
  void set_prereleases(std::optional<bool> prereleases) { prereleases_ = prereleases; }
  // Whether the clause admits pre-releases: the policy it was given, else
  // false for "!=" and "==V.*", else whether its version is a pre-release,
  // unknown for a "===" text that is no version.
  std::optional<bool> prereleases() const;

  // The clause with its version normalised, "==1.0.0" and "==1" alike; two
  // clauses with the same canonical text are the same clause.
  std::string canonical_str() const;
  friend bool operator==(const Specifier& a, const Specifier& b) {
    return a.canonical_str() == b.canonical_str();
  }

 private:
  friend class SpecifierSet;

  enum class Kind : unsigned char {
    kCompatible,
    kEqual,
    kNotEqual,
    kLessEqual,
    kGreaterEqual,
    kLess,
    kGreater,
    kArbitrary
  };

  bool read(std::string_view text);
  bool matches(const Version& v, std::string_view item_text) const;
  bool matches_equal(const Version& v) const;
  bool matches_prefix(const Version& v) const;
  bool matches_less(const Version& v) const;
  bool matches_greater(const Version& v) const;

  std::string op_;
  std::string version_;
  Kind kind_ = Kind::kArbitrary;
  bool wildcard_ = false;
  std::optional<Version> spec_;  // the parsed version; absent for "===" and "==V.*"
  // "==V.*", "!=V.*" and "~=": the release prefix to match; "<": the earliest
  // pre-release of the version, which the clause excludes with its family.
  std::optional<Version> bound_;
  std::optional<bool> prereleases_;
};

class SpecifierSet {
 public:
  // Clauses separated by commas; empty and blank clauses are skipped, so the
  // empty text is the empty set. Throws InvalidSpecifier naming the clause.
  static SpecifierSet parse(std::string_view text);

  // The clauses in the order in which they were written.
  const std::vector<Specifier>& clauses() const { return clauses_; }
  bool empty() const { return clauses_.empty(); }

  // Every clause matches; with `prereleases`, or without it the configured
  // policy, false, pre-releases never do.
  bool contains(const Version& v, std::optional<bool> prereleases = std::nullopt) const;
  bool contains(std::string_view version_text,
                std::optional<bool> prereleases = std::nullopt) const;

  // The pre-release policy the set was given, as a clause has one.
  std::optional<bool> configured_prereleases() const { return prereleases_; }
  void set_prereleases(std::optional<bool> prereleases) { prereleases_ = prereleases; }
  // Whether the set admits pre-releases: the policy it was given, else true
  // when a clause does, else unknown.
  std::optional<bool> prereleases() const;

  // The clauses sorted by their text and joined with ",", each clause once
  // (same canonical text): ">=1,!=1.5" gives "!=1.5,>=1".
  std::string str() const;

  // The canonical texts of the clauses, each once. Sets are equal when these
  // are: ">=1,<2" and "<2.0,>=1.0,>=1" alike.
  std::set<std::string> canonical_clauses() const;
  friend bool operator==(const SpecifierSet& a, const SpecifierSet& b) {
    return a.canonical_clauses() == b.canonical_clauses();
  }

 private:
  std::vector<Specifier> clauses_;
  std::optional<bool> prereleases_;
};

}  // namespace pep
