#include "project/requirement_coverage.h"

#include <algorithm>
#include <array>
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
    bool bound = clause.op() == ">=" || clause.op() == "==";
    if (bound && (!lowest || version < *lowest)) lowest = std::move(version);
  }
  return lowest;
}

// The version text, as written, of the first clause with the operator.
const std::string* first_clause(const pep::SpecifierSet& spec, std::string_view op) {
  for (const auto& clause : spec.clauses()) {
    if (clause.op() == op) return &clause.version();
  }
  return nullptr;
}

std::string platform_system(std::string_view platform) {
  std::string system(platform);
  for (auto& c : system) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!system.empty()) {
    system[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(system[0])));
  }
  return system;
}

// The test environments of a requires-python text, built when first needed.
class Environments {
 public:
  static constexpr std::size_t kCount = 3;

  explicit Environments(std::string_view requires_python) : requires_python_(requires_python) {}

  const pep::Environment& operator[](std::size_t i) {
    if (!environments_) environments_ = generate_marker_environments(requires_python_);
    return (*environments_)[i];
  }

 private:
  std::string_view requires_python_;
  std::optional<std::vector<pep::Environment>> environments_;
};

enum class Holds : signed char { unknown, yes, no, error };

// One side of a comparison: a specifier set and a marker, with what the
// comparisons have learnt of them so far. Within one call a requirement
// meets many others; each fact is worked out when first needed, so an error
// still arises where it would without the keeping.
struct Side {
  const pep::SpecifierSet& specifier;
  const std::optional<pep::Marker>& marker;
  std::optional<std::optional<pep::Version>> lowest = {};
  std::optional<std::string> marker_text = {};
  std::array<Holds, Environments::kCount> holds = {};

  const std::optional<pep::Version>& lowest_bound() {
    if (!lowest) lowest = tolve::lowest_bound(specifier);
    return *lowest;
  }

  // Markers are equal when their text forms are.
  const std::string& text() {
    if (!marker_text) marker_text = marker->str();
    return *marker_text;
  }

  Holds holds_in(Environments& environments, std::size_t i) {
    if (holds[i] == Holds::unknown) {
      // Only the evaluation's errors are dropped, not those of the environments.
      const auto& environment = environments[i];
      try {
        holds[i] = marker->evaluate(environment) ? Holds::yes : Holds::no;
      } catch (const std::exception&) {
        holds[i] = Holds::error;
      }
    }
    return holds[i];
  }
};

bool side_specifier_covers(Side& expected, Side& actual) {
  const auto* expected_exact = first_clause(expected.specifier, "==");
  const auto* actual_exact = first_clause(actual.specifier, "==");
  if (expected_exact) {
    if (actual_exact) return *expected_exact == *actual_exact;
    const auto& actual_min = actual.lowest_bound();
    return actual_min && *actual_min >= pep::Version::parse(*expected_exact);
  }
  const auto& expected_min = expected.lowest_bound();
  const auto& actual_min = actual.lowest_bound();
  if (!expected_min) return true;
  return actual_min && *actual_min >= *expected_min;
}

bool side_marker_covers(Side& expected, Side& actual, Environments& environments) {
  if (!actual.marker || (expected.marker && expected.text() == actual.text())) return true;
  for (std::size_t i = 0; i < Environments::kCount; ++i) {
    // A marker that cannot be evaluated in an environment decides nothing there.
    auto expected_holds = expected.marker ? expected.holds_in(environments, i) : Holds::yes;
    if (expected_holds == Holds::yes && actual.holds_in(environments, i) == Holds::no) {
      return false;
    }
  }
  return true;
}

// Parsed requirements with their sides, grouped by normalised name: the
// groups in order of first appearance, the members of a group in input order.
class Groups {
 public:
  explicit Groups(const std::vector<std::string>& texts) {
    requirements_.reserve(texts.size());
    for (const auto& text : texts) requirements_.push_back(pep::Requirement::parse(text));
    sides_.reserve(texts.size());
    for (std::size_t i = 0; i < requirements_.size(); ++i) {
      const auto& requirement = requirements_[i];
      sides_.push_back({requirement.specifier, requirement.marker});
      auto [it, added] =
          index_.try_emplace(pep::canonicalize_name(requirement.name), groups_.size());
      if (added) groups_.push_back({it->first, {}});
      groups_[it->second].members.push_back(i);
    }
  }
  // The sides refer to the requirements beside them.
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;

  struct Group {
    std::string name;  // normalised
    std::vector<std::size_t> members;
  };
  const std::vector<Group>& all() const { return groups_; }
  const pep::Requirement& requirement(std::size_t i) const { return requirements_[i]; }
  Side& side(std::size_t i) { return sides_[i]; }

  // The group of the normalised name, or nullptr.
  const Group* find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &groups_[it->second];
  }

 private:
  std::vector<pep::Requirement> requirements_;
  std::vector<Side> sides_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Group> groups_;
};

bool covers(Groups& actual, std::size_t a, Groups& expected, std::size_t e,
            Environments& environments) {
  const auto& actual_extras = actual.requirement(a).extras;
  const auto& expected_extras = expected.requirement(e).extras;
  return side_marker_covers(expected.side(e), actual.side(a), environments) &&
         std::includes(actual_extras.begin(), actual_extras.end(), expected_extras.begin(),
                       expected_extras.end()) &&
         side_specifier_covers(expected.side(e), actual.side(a));
}

}  // namespace

std::vector<std::string> requirements_not_satisfied_by(const std::vector<std::string>& expected,
                                                       const std::vector<std::string>& actual,
                                                       std::string_view requires_python) {
  Groups expected_groups(expected);
  Groups actual_groups(actual);
  Environments environments(requires_python);
  std::vector<std::string> not_covered;
  for (const auto& group : expected_groups.all()) {
    const auto* candidates = actual_groups.find(group.name);
    for (auto e : group.members) {
      // The first actual requirement that covers ends the search.
      bool covered =
          candidates &&
          std::any_of(candidates->members.begin(), candidates->members.end(), [&](auto a) {
            return covers(actual_groups, a, expected_groups, e, environments);
          });
      if (!covered) not_covered.push_back(expected_groups.requirement(e).str());
    }
  }
  return not_covered;
}

bool marker_covers(const std::optional<pep::Marker>& expected,
                   const std::optional<pep::Marker>& actual, std::string_view requires_python) {
  pep::SpecifierSet none;
  Side expected_side{none, expected};
  Side actual_side{none, actual};
  Environments environments(requires_python);
  return side_marker_covers(expected_side, actual_side, environments);
}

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
  std::optional<pep::Marker> none;
  Side expected_side{expected, none};
  Side actual_side{actual, none};
  return side_specifier_covers(expected_side, actual_side);
}

std::optional<std::string> get_min_version(const pep::SpecifierSet& spec) {
  auto lowest = lowest_bound(spec);
  if (!lowest) return std::nullopt;
  return lowest->str();
}

}  // namespace tolve
