// PEP 508 requirements and PEP 503 name normalisation.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "pep/marker.h"
#include "pep/specifier.h"

namespace pep {

// The name in lower case with every run of "-", "_" and "." made one "-".
std::string canonicalize_name(std::string_view name);

// Whether a name all in ASCII is its own canonical form.
bool is_canonical_ascii_name(std::string_view name);

// Whether `name` is a valid project name by the rule of the core metadata:
// ASCII letters and digits, with ".", "_" and "-" only between them. The
// requirement grammar is looser (it takes "foo_"), so this is its own check.
bool is_valid_name(std::string_view name);

// The canonical form of a name all in ASCII, written to `out`, which has room for
// `name.size()` bytes (the canonical form is never longer); returns its length.
std::size_t canonicalize_ascii_name(std::string_view name, char* out);

struct Requirement {
  // Throws InvalidRequirement naming the text.
  static Requirement parse(std::string_view text);

  std::string name;              // as written
  std::set<std::string> extras;  // as the parser yields them
  SpecifierSet specifier;        // empty when none is given
  std::optional<std::string> url;
  std::optional<Marker> marker;

  // Written back in PEP 508 syntax: name, [extras], specifiers or
  // " @ url", then "; marker".
  std::string str() const;

  // The extras by their normalised names, as equality compares them.
  std::set<std::string> canonical_extras() const;

  // Equal when the names and the extras normalise alike and the specifier
  // clauses (compared by their canonical texts), URL and marker are equal.
  friend bool operator==(const Requirement& a, const Requirement& b);
};

}  // namespace pep
