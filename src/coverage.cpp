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
  if (!system.empty())
    system[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(system[0])));
  return system;
}

// Requirements by normalised name, the groups in order of first appearance
// and the members of a group in input order.
class Groups {
 public:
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

std::vector<pep::Requirement> parse_all(const std::vector<std::string>& texts) {
  std::vector<pep::Requirement> requirements;
  requirements.reserve(texts.size());
  for (const auto& text : texts) requirements.push_back(pep::Requirement::parse(text));
  return requirements;
}

bool covers(const pep::Requirement& actual, const pep::Requirement& expected,
            std::string_view requires_python) {
  return marker_covers(expected.marker, actual.marker, requires_python) &&
         std::includes(actual.extras.begin(), actual.extras.end(), expected.extras.begin(),
                       expected.extras.end()) &&
         specifier_covers(expected.specifier, actual.specifier);
}

bool any_covers(const Groups::Group& actual, const pep::Requirement& expected,
                std::string_view requires_python) {
  return std::any_of(actual.begin(), actual.end(), [&](const pep::Requirement* candidate) {
    return covers(*candidate, expected, requires_python);
  });
}

}  // namespace

std::vector<std::string> requirements_not_satisfied_by(const std::vector<std::string>& expected,
                                                       const std::vector<std::string>& actual,
                                                       std::string_view requires_python) {
  auto expected_requirements = parse_all(expected);
  auto actual_requirements = parse_all(actual);
  Groups expected_groups(expected_requirements);
  Groups actual_groups(actual_requirements);
  std::vector<std::string> not_covered;
  for (const auto& group : expected_groups.all()) {
    const auto* candidates = actual_groups.find(pep::canonicalize_name(group.front()->name));
    for (const auto* requirement : group) {
      if (!candidates || !any_covers(*candidates, *requirement, requires_python)) {
        not_covered.push_back(requirement->str());
      }
    }
  }
  return not_covered;
}

bool marker_covers(const std::optional<pep::Marker>& expected,
                   const std::optional<pep::Marker>& actual, std::string_view requires_python) {
  if (expected == actual || !actual) return true;
  for (const auto& environment : generate_marker_environments(requires_python)) {
    try {
      bool expected_holds = !expected || expected->evaluate(environment);
      bool actual_holds = actual->evaluate(environment);
      if (expected_holds && !actual_holds) return false;
    } catch (const std::exception&) {
      // A marker that cannot be evaluated here decides nothing.
    }
  }
  return true;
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
  const auto* expected_exact = first_clause(expected, "==");
  const auto* actual_exact = first_clause(actual, "==");
  if (expected_exact) {
    if (actual_exact) return *expected_exact == *actual_exact;
    auto actual_min = lowest_bound(actual);
    return actual_min && *actual_min >= pep::Version::parse(*expected_exact);
  }
  auto expected_min = lowest_bound(expected);
  auto actual_min = lowest_bound(actual);
  if (!expected_min) return true;
  return actual_min && *actual_min >= *expected_min;
}

std::optional<std::string> get_min_version(const pep::SpecifierSet& spec) {
  auto lowest = lowest_bound(spec);
  if (!lowest) return std::nullopt;
  return lowest->str();
}

}  // namespace tolve
