// Whether one list of requirements covers another, and the lowest version a
// specifier set names as a bound.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pep/marker.h"
#include "pep/specifier.h"

namespace tolve {

// The text forms of the expected requirements that no actual one covers,
// group by group in the order their names first appear in `expected`.
std::vector<std::string> requirements_not_satisfied_by(const std::vector<std::string>& expected,
                                                       const std::vector<std::string>& actual,
                                                       std::string_view requires_python);

bool marker_covers(const std::optional<pep::Marker>& expected,
                   const std::optional<pep::Marker>& actual, std::string_view requires_python);

std::vector<pep::Environment> generate_marker_environments(std::string_view requires_python);

bool specifier_covers(const pep::SpecifierSet& expected, const pep::SpecifierSet& actual);

// The normalised text of the lowest version named by a ">=" or "==" clause.
std::optional<std::string> get_min_version(const pep::SpecifierSet& spec);

}  // namespace tolve
