// PEP 440 version specifiers and specifier sets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pep/version.h"

namespace pep {

class Specifier {
 public:
  // One clause such as ">=3.11" or "==3.12.*". Throws InvalidSpecifier.
  static Specifier parse(std::string_view text);

  const std::string& op() const { return op_; }            // "~=", "==", "!=", "<=", ">=", "<", ">", "==="
  const std::string& version() const { return version_; }  // what follows the operator, as written

  // Containment by the standard's rules; `prereleases` unset means the
  // standard's default (pre-releases only when the clause names one).
  bool contains(const Version& v, std::optional<bool> prereleases = std::nullopt) const;
  bool contains(std::string_view version_text, std::optional<bool> prereleases = std::nullopt) const;

  std::string str() const;  // operator followed by the version text

 private:
  std::string op_;
  std::string version_;
};

class SpecifierSet {
 public:
  // Clauses separated by commas; the empty text is the empty set.
  // Throws InvalidSpecifier.
  static SpecifierSet parse(std::string_view text);

  // The clauses in the order in which they were written.
  const std::vector<Specifier>& clauses() const { return clauses_; }
  bool empty() const { return clauses_.empty(); }

  bool contains(const Version& v, std::optional<bool> prereleases = std::nullopt) const;
  bool contains(std::string_view version_text, std::optional<bool> prereleases = std::nullopt) const;

  std::string str() const;  // the clauses joined with ","

 private:
  std::vector<Specifier> clauses_;
};

}  // namespace pep
