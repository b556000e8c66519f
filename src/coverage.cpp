#include "coverage.h"

#include "errors.h"

namespace tolve {

// Not built yet: every entry point fails loudly.
std::vector<std::string> requirements_not_satisfied_by(const std::vector<std::string>&,
                                                       const std::vector<std::string>&,
                                                       std::string_view) {
  throw RuntimeError("requirement coverage is not built yet");
}
bool marker_covers(const std::optional<pep::Marker>&, const std::optional<pep::Marker>&,
                   std::string_view) {
  throw RuntimeError("requirement coverage is not built yet");
}
std::vector<pep::Environment> generate_marker_environments(std::string_view) {
  throw RuntimeError("requirement coverage is not built yet");
}
bool specifier_covers(const pep::SpecifierSet&, const pep::SpecifierSet&) {
  throw RuntimeError("requirement coverage is not built yet");
}
std::optional<std::string> get_min_version(const pep::SpecifierSet&) {
  throw RuntimeError("requirement coverage is not built yet");
}

}  // namespace tolve
