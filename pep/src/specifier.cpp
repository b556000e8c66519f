/*
 * Parses and evaluates version clauses such as ">=1.0" or "==1.*", and comma-joined sets of them.
 * Specifier::read splits off the longest matching operator and precomputes what matching needs:
 * the parsed version, plus a bound for wildcards, "~=" and "<". matches dispatches on the operator
 * kind, comparing public versions except where a local segment or the text comparison of "==="
 * applies. contains applies the pre-release policy first, then matching. A SpecifierSet contains a
 * version only when every clause does, and prints its clauses sorted with canonical duplicates
 * dropped.
 */
#include "pep/specifier.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "pep/errors.h"
#include "text_rules.h"

namespace pep {
namespace {

// Whether the policy a call gives, else the one configured, refuses `v` as a
// pre-release; with neither, a pre-release is the one candidate and matches.
bool refused(std::optional<bool> given, std::optional<bool> configured, const Version& v) {
  // A given false refuses 1.0a1 but never 1.0, and a given true overrides a configured false.
  return given.value_or(configured.value_or(true)) == false && v.is_prerelease();
}

// A release without pre-, post-, dev-release or local segment.
bool is_plain_release(const Version& v) {
  return !v.pre() && !v.post() && !v.dev() && !v.is_local();
}

}  // namespace

Specifier Specifier::parse(std::string_view text) {
  Specifier s;
  if (!s.read(text)) throw InvalidSpecifier("Invalid specifier: " + quoted(text), text);
  return s;
}

bool Specifier::read(std::string_view text) {
  // Longer operators first, so "===" is not read as "==" and "<=" not as "<".
  static constexpr std::array<std::pair<std::string_view, Kind>, 8> kOperators = {{
      {"===", Kind::kArbitrary},
      {"~=", Kind::kCompatible},
      {"==", Kind::kEqual},
      {"!=", Kind::kNotEqual},
      {"<=", Kind::kLessEqual},
      {">=", Kind::kGreaterEqual},
      {"<", Kind::kLess},
      {">", Kind::kGreater},
  }};
  std::string_view clause = strip_space(text);
  auto op = std::find_if(kOperators.begin(), kOperators.end(),
                         [&](const auto& o) { return clause.starts_with(o.first); });
  if (op == kOperators.end()) return false;
  // Blanks between operator and version are allowed, so ">= 1" reads like ">=1".
  std::string_view rest = strip_space(clause.substr(op->first.size()));
  op_ = op->first;
  version_ = rest;
  kind_ = op->second;
  // A blank inside the version refuses the clause, so ">=1 <2" is never read as one clause.
  if (contains_space(rest)) return false;
  if (kind_ == Kind::kArbitrary) {
    // "===" keeps any nonempty text except ";" and ")", the characters at which a requirement ends
    // its version list.
    return !rest.empty() && rest.find_first_of(";)") == std::string_view::npos;
  }

  // Only "==" and "!=" take a ".*" suffix. The version before it becomes bound_ and must be a
  // plain release, so "==1.0a1.*" is refused.
  if ((kind_ == Kind::kEqual || kind_ == Kind::kNotEqual) && rest.ends_with(".*")) {
    wildcard_ = true;
    bound_ = Version::try_parse(rest.substr(0, rest.size() - 2));
    return bound_ && is_plain_release(*bound_);
  }
  spec_ = Version::try_parse(rest);
  if (!spec_) return false;
  // Equality keeps local versions; every ordered operator refuses them.
  if (kind_ == Kind::kEqual || kind_ == Kind::kNotEqual) return true;
  if (spec_->is_local()) return false;
  if (kind_ == Kind::kCompatible) {
    std::string_view release = spec_->release_text();
    std::size_t last_dot = release.rfind('.');
    // "~=" needs at least two release parts: "~=1" is refused, and "~=1.4.5a4" gets a bound of
    // release 1.4 in the same epoch, which matches_prefix then requires.
    if (last_dot == std::string::npos) return false;
    bound_ = Version::parse(std::string(spec_->epoch()) + "!" +
                            std::string(release.substr(0, last_dot)));
  } else if (kind_ == Kind::kLess && !spec_->is_prerelease()) {
    // "<V" for a V that is no pre-release gets bound_ V.dev0, the lowest pre-release of V, for
    // matches_less: "<2" gets "2.dev0".
    bound_ = Version::parse(spec_->str() + ".dev0");
  }
  return true;
}

std::string Specifier::canonical_str() const {
  // Arbitrary and wildcard clauses have no parsed version and keep their text. "~=" keeps the
  // version's str(), while the other operators use its canonical form.
  if (!spec_) return str();
  return op_ + (kind_ == Kind::kCompatible ? spec_->str() : spec_->canonical_str());
}

// The release starts with the bound's release (missing parts count as 0);
// pre-, post-, dev-release and local segments play no part.
bool Specifier::matches_prefix(const Version& v) const {
  return v.epoch() == bound_->epoch() &&
         release_starts_with(v.release_text(), bound_->release_text());
}

// Without a local segment in the clause, every local version of the release
// matches.
bool Specifier::matches_equal(const Version& v) const {
  if (wildcard_) return matches_prefix(v);
  // "==1.0" matches 1.0+abc because the public parts compare equal; "==1.0+abc" needs that exact
  // local version.
  return spec_->is_local() ? v == *spec_ : compare_public(v, *spec_) == 0;
}

// "<V" excludes the pre-releases of V itself unless V is one.
bool Specifier::matches_less(const Version& v) const {
  if (!(v < *spec_)) return false;
  // For "<2", 2.0a1 is below 2 but at or above 2.dev0, so it is refused; 1.9a1 passes.
  return !(bound_ && v.is_prerelease() && v >= *bound_);
}

// ">V" excludes the post-releases and local versions of V itself, unless V is
// a post-release.
bool Specifier::matches_greater(const Version& v) const {
  if (!(v > *spec_)) return false;
  const Version& s = *spec_;
  // ">1.0" therefore excludes 1.0.post1 and 1.0+abc, while ">1.0.post1" admits 1.0.post2 because
  // the clause is itself a post-release.
  bool post_of_spec =
      v.is_postrelease() && !s.is_postrelease() && !s.is_devrelease() && v.epoch() == s.epoch() &&
      compare_releases(v.release_text(), s.release_text()) == 0 && v.pre() == s.pre();
  if (post_of_spec) return false;
  return !(v.is_local() && compare_public(v, s) == 0);
}

bool Specifier::matches(const Version& v, std::string_view item_text) const {
  switch (kind_) {
    case Kind::kArbitrary:
      // Compared as text, ignoring ASCII case only; the parsed version plays no part.
      return equals_ignoring_ascii_case(item_text, version_);
    case Kind::kEqual:
      return matches_equal(v);
    case Kind::kNotEqual:
      return !matches_equal(v);
    case Kind::kCompatible:
      // "~=1.4.5" accepts 1.4.9 but not 1.5, which fails the prefix 1.4.
      return compare_public(v, *spec_) >= 0 && matches_prefix(v);
    case Kind::kLessEqual:
      return compare_public(v, *spec_) <= 0;
    case Kind::kGreaterEqual:
      return compare_public(v, *spec_) >= 0;
    case Kind::kLess:
      return matches_less(v);
    case Kind::kGreater:
      return matches_greater(v);
  }
  return false;
}

std::optional<bool> Specifier::prereleases() const {
  if (prereleases_) return prereleases_;
  // Exclusion and wildcard clauses never ask for pre-releases; any other clause asks for them when
  // its own version is one, as ">=1.0a1" does.
  if (kind_ == Kind::kNotEqual || (kind_ == Kind::kEqual && wildcard_)) return false;
  std::optional<Version> version = kind_ == Kind::kArbitrary ? Version::try_parse(version_) : spec_;
  // An arbitrary clause whose text is no version gives no answer.
  if (!version) return std::nullopt;
  return version->is_prerelease();
}

bool Specifier::contains(const Version& v, std::optional<bool> prereleases) const {
  // Only a given or configured policy can refuse here; the clause's derived prereleases() answer
  // is not consulted.
  if (refused(prereleases, prereleases_, v)) return false;
  return kind_ == Kind::kArbitrary ? matches(v, v.str()) : matches(v, {});
}

bool Specifier::contains(std::string_view version_text, std::optional<bool> prereleases) const {
  auto v = Version::try_parse(version_text);
  // Text that is no version can only equal an arbitrary clause's text, and no pre-release policy
  // applies to it.
  if (!v) return kind_ == Kind::kArbitrary && equals_ignoring_ascii_case(version_text, version_);
  if (refused(prereleases, prereleases_, *v)) return false;
  return matches(*v, version_text);
}

SpecifierSet SpecifierSet::parse(std::string_view text) {
  SpecifierSet set;
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view clause = strip_space(text.substr(0, comma));
    // Empty pieces, from doubled or trailing commas or an empty text, are skipped. Any other piece
    // that fails throws InvalidSpecifier out of the whole parse.
    if (!clause.empty()) set.clauses_.push_back(Specifier::parse(clause));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return set;
}

std::optional<bool> SpecifierSet::prereleases() const {
  if (prereleases_) return prereleases_;
  bool any = std::any_of(clauses_.begin(), clauses_.end(),
                         [](const Specifier& s) { return s.prereleases() == true; });
  // Clauses can only turn pre-releases on; without an explicit setting the set never answers
  // false.
  return any ? std::optional<bool>(true) : std::nullopt;
}

bool SpecifierSet::contains(const Version& v, std::optional<bool> prereleases) const {
  if (refused(prereleases, prereleases_, v)) return false;
  bool arbitrary = std::any_of(clauses_.begin(), clauses_.end(), [](const Specifier& s) {
    return s.kind_ == Specifier::Kind::kArbitrary;
  });
  // The printed version is built only when some arbitrary clause will compare text.
  std::string text = arbitrary ? v.str() : std::string();
  // With no clauses, all_of holds and every version passes matching.
  return std::all_of(clauses_.begin(), clauses_.end(),
                     [&](const Specifier& s) { return s.matches(v, text); });
}

bool SpecifierSet::contains(std::string_view version_text, std::optional<bool> prereleases) const {
  auto v = Version::try_parse(version_text);
  if (!v) {
    // Text that is no version passes only when every clause is arbitrary and equals it, or when
    // there are no clauses at all.
    return std::all_of(clauses_.begin(), clauses_.end(), [&](const Specifier& s) {
      return s.kind_ == Specifier::Kind::kArbitrary &&
             equals_ignoring_ascii_case(version_text, s.version_);
    });
  }
  if (refused(prereleases, prereleases_, *v)) return false;
  return std::all_of(clauses_.begin(), clauses_.end(),
                     [&](const Specifier& s) { return s.matches(*v, version_text); });
}

std::string SpecifierSet::str() const {
  std::vector<const Specifier*> sorted;
  for (const Specifier& s : clauses_) sorted.push_back(&s);
  // Sorted by printed text, with stable order for equal texts. The first clause of each canonical
  // form is then kept, so ">= 1.0, <2" prints "<2,>=1.0", since "<" sorts before ">".
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Specifier* a, const Specifier* b) { return a->str() < b->str(); });
  std::unordered_set<std::string> seen;
  std::string out;
  for (const Specifier* s : sorted) {
    if (!seen.insert(s->canonical_str()).second) continue;
    if (!out.empty()) out += ',';
    out += s->str();
  }
  return out;
}

std::set<std::string> SpecifierSet::canonical_clauses() const {
  std::set<std::string> out;
  // A set of canonical forms ignores both clause order and duplicates.
  for (const Specifier& s : clauses_) out.insert(s.canonical_str());
  return out;
}

}  // namespace pep
