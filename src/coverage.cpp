/*
 * Decides whether one list of requirement strings is met by another, and returns the expected ones
 * that no actual requirement covers. Both lists are parsed and grouped by canonical name, and each
 * expected requirement is checked against the actual group of the same name. A member covers it
 * when its marker holds wherever the expected one does, its extras include the expected extras,
 * and its version bounds reach the expected ones. One Coverage lives for one call and caches
 * bounds, marker texts and marker results keyed by object address, so the parsed vectors must
 * outlive it.
 */
#include "coverage.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <unordered_map>
#include <utility>

#include "pep/requirement.h"
#include "pep/version.h"

namespace tolve {
namespace {

// The lowest version that a ">=" or "==" clause names. Every clause's version
// is parsed, whatever its operator, so a wildcard anywhere fails the call.
std::optional<pep::Version> lowest_bound(const pep::SpecifierSet& spec) {
  std::optional<pep::Version> lowest;
  for (const auto& clause : spec.clauses()) {
    auto version = pep::Version::parse(clause.version());
    // Only >= and == bound from below. For example, ">=1.2,==1.0,<2" gives 1.0, and "<2" alone
    // gives nullopt.
    bool bound = clause.op() == ">=" || clause.op() == "==";
    if (bound && (!lowest || version < *lowest)) lowest = std::move(version);
  }
  return lowest;
}

// The version text, as written, of the first clause with the operator.
const std::string* first_clause(const pep::SpecifierSet& spec, std::string_view op) {
  for (const auto& clause : spec.clauses()) {
    // The pointer aims into the set's own clauses, so it is valid only while the set lives.
    if (clause.op() == op) return &clause.version();
  }
  return nullptr;
}

std::string platform_system(std::string_view platform) {
  std::string system(platform);
  // For example, "linux" becomes "Linux" and "win32" becomes "Win32"; the result is the
  // platform_system marker value.
  for (auto& c : system) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The guard keeps an empty platform from indexing past its end.
  if (!system.empty()) {
    system[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(system[0])));
  }
  return system;
}

// Within one call a requirement meets many others, so what is learnt of a
// specifier set or a marker is kept for the comparisons after it. Each fact
// is worked out when first needed, so an error arises where it would anyway.
class LowestBounds {
 public:
  // An exact expected pin is met by the same pin text, or by an actual lower bound at or above it.
  // So expected ==1.0 passes against actual >=1.2 but fails against ==1.0.0, because the texts
  // differ. Without a pin, an expected set with no lower bound always passes.
  bool specifier_covers(const pep::SpecifierSet& expected, const pep::SpecifierSet& actual) {
    const auto* expected_exact = first_clause(expected, "==");
    const auto* actual_exact = first_clause(actual, "==");
    if (expected_exact) {
      if (actual_exact) return *expected_exact == *actual_exact;
      const auto& actual_min = of(actual);
      return actual_min && *actual_min >= pep::Version::parse(*expected_exact);
    }
    const auto& expected_min = of(expected);
    // Both bounds are worked out before the early return, so an actual set that fails to parse
    // still throws when the expected set has no bound.
    const auto& actual_min = of(actual);
    if (!expected_min) return true;
    return actual_min && *actual_min >= *expected_min;
  }

 private:
  // The cache is keyed by the set's address, so a set must not move or die while this object
  // lives. A parse error throws before emplace, so nothing is stored and a later call tries again.
  const std::optional<pep::Version>& of(const pep::SpecifierSet& spec) {
    auto it = bounds_.find(&spec);
    if (it == bounds_.end()) it = bounds_.emplace(&spec, lowest_bound(spec)).first;
    return it->second;
  }

  std::unordered_map<const pep::SpecifierSet*, std::optional<pep::Version>> bounds_;
};

// Evaluates each marker in each generated environment and caches the environment list, each
// marker's text and each marker's results per environment.
class MarkerValues {
 public:
  explicit MarkerValues(std::string_view requires_python) : requires_python_(requires_python) {}

  bool marker_covers(const std::optional<pep::Marker>& expected,
                     const std::optional<pep::Marker>& actual) {
    // Markers are equal when their text forms are.
    if (!actual || (expected && text(*expected) == text(*actual))) return true;
    for (std::size_t i = 0; i < environments().size(); ++i) {
      // A marker that cannot be evaluated in an environment decides nothing there.
      auto expected_holds = expected ? value(*expected, i) : Holds::yes;
      // Only a yes against a no fails. For example, expected sys_platform == 'linux' against
      // actual sys_platform == 'win32' fails in the linux environment.
      if (expected_holds == Holds::yes && value(*actual, i) == Holds::no) return false;
    }
    return true;
  }

 private:
  // unknown marks a result not yet worked out. error records an evaluation that threw, so it is
  // not tried again.
  enum class Holds : signed char { unknown, yes, no, error };

  const std::vector<pep::Environment>& environments() {
    // Generated on first use, so a requires_python that fails to parse throws only once a marker
    // has to be evaluated.
    if (!environments_) environments_ = generate_marker_environments(requires_python_);
    return *environments_;
  }

  const std::string& text(const pep::Marker& marker) {
    auto it = texts_.find(&marker);
    if (it == texts_.end()) it = texts_.emplace(&marker, marker.str()).first;
    return it->second;
  }

  Holds value(const pep::Marker& marker, std::size_t environment) {
    auto& held = values_[&marker];
    // A marker's slots are sized on first sight, one per environment, all set to unknown.
    if (held.empty()) held.resize(environments().size(), Holds::unknown);
    auto& result = held[environment];
    if (result == Holds::unknown) {
      try {
        result = marker.evaluate(environments()[environment]) ? Holds::yes : Holds::no;
      } catch (const std::exception&) {
        result = Holds::error;
      }
    }
    return result;
  }

  // A view, so the caller's requires_python text must outlive this object.
  std::string_view requires_python_;
  std::optional<std::vector<pep::Environment>> environments_;
  std::unordered_map<const pep::Marker*, std::string> texts_;
  std::unordered_map<const pep::Marker*, std::vector<Holds>> values_;
};

// Requirements by normalised name, the groups in order of first appearance
// and the members of a group in input order.
class Groups {
 public:
  // Stores pointers into `requirements`, which must outlive the Groups. try_emplace gives a new
  // name the next group index and keeps an existing one. For example, names A, b, a give the
  // groups [A, a] and [b].
  explicit Groups(const std::vector<pep::Requirement>& requirements) {
    for (const auto& requirement : requirements) {
      auto name = pep::canonicalize_name(requirement.name);
      auto [it, added] = index_.try_emplace(name, groups_.size());
      if (added) groups_.emplace_back();
      groups_[it->second].push_back(&requirement);
    }
  }

  using Group = std::vector<const pep::Requirement*>;
  const std::vector<Group>& all() const { return groups_; }

  // The group of the normalised name, or nullptr.
  const Group* find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &groups_[it->second];
  }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Group> groups_;
};

// Parses in input order; whatever Requirement::parse throws for a bad string ends the whole call.
std::vector<pep::Requirement> parse_all(const std::vector<std::string>& texts) {
  std::vector<pep::Requirement> requirements;
  requirements.reserve(texts.size());
  for (const auto& text : texts) requirements.push_back(pep::Requirement::parse(text));
  return requirements;
}

// Whether an actual requirement covers an expected one, in one call.
class Coverage {
 public:
  explicit Coverage(std::string_view requires_python) : markers_(requires_python) {}

  // any_of stops at the first actual member that covers.
  bool any_covers(const Groups::Group& actual, const pep::Requirement& expected) {
    return std::any_of(actual.begin(), actual.end(), [&](const pep::Requirement* candidate) {
      return covers(*candidate, expected);
    });
  }

 private:
  bool covers(const pep::Requirement& actual, const pep::Requirement& expected) {
    // Markers are checked first, then extras, then versions, each only if the one before passes.
    // std::includes requires both extras ranges to be sorted.
    return markers_.marker_covers(expected.marker, actual.marker) &&
           std::includes(actual.extras.begin(), actual.extras.end(), expected.extras.begin(),
                         expected.extras.end()) &&
           bounds_.specifier_covers(expected.specifier, actual.specifier);
  }

  MarkerValues markers_;
  LowestBounds bounds_;
};

}  // namespace

// Uncovered requirements are reported in group order, members in input order, in their str() form
// rather than the input text. A name absent from the actual list reports every member of its
// group.
std::vector<std::string> requirements_not_satisfied_by(const std::vector<std::string>& expected,
                                                       const std::vector<std::string>& actual,
                                                       std::string_view requires_python) {
  auto expected_requirements = parse_all(expected);
  auto actual_requirements = parse_all(actual);
  Groups expected_groups(expected_requirements);
  Groups actual_groups(actual_requirements);
  Coverage coverage(requires_python);
  std::vector<std::string> not_covered;
  for (const auto& group : expected_groups.all()) {
    // One lookup serves the whole group, since every member shares the first member's canonical
    // name.
    const auto* candidates = actual_groups.find(pep::canonicalize_name(group.front()->name));
    for (const auto* requirement : group) {
      if (!candidates || !coverage.any_covers(*candidates, *requirement)) {
        not_covered.push_back(requirement->str());
      }
    }
  }
  return not_covered;
}

bool marker_covers(const std::optional<pep::Marker>& expected,
                   const std::optional<pep::Marker>& actual, std::string_view requires_python) {
  // A fresh MarkerValues, so nothing is cached between calls.
  return MarkerValues(requires_python).marker_covers(expected, actual);
}

// The Python version is the text of the first >= clause, or else the whole requires_python text.
// For example, ">=3.11,<4" gives python_version 3.11 and python_full_version 3.11.0 on each of the
// three platforms.
std::vector<pep::Environment> generate_marker_environments(std::string_view requires_python) {
  auto spec = pep::SpecifierSet::parse(requires_python);
  const auto* lower = first_clause(spec, ">=");
  std::string version = lower ? *lower : std::string(requires_python);
  std::vector<pep::Environment> environments;
  for (std::string_view platform : {"linux", "darwin", "win32"}) {
    environments.push_back({{"python_version", version},
                            {"python_full_version", version + ".0"},
                            {"sys_platform", std::string(platform)},
                            {"platform_system", platform_system(platform)}});
  }
  return environments;
}

bool specifier_covers(const pep::SpecifierSet& expected, const pep::SpecifierSet& actual) {
  return LowestBounds().specifier_covers(expected, actual);
}

// Gives the lowest >= or == version in the Version's str() form, or nullopt when no clause sets a
// lower bound.
std::optional<std::string> get_min_version(const pep::SpecifierSet& spec) {
  auto lowest = lowest_bound(spec);
  if (!lowest) return std::nullopt;
  return lowest->str();
}

}  // namespace tolve
