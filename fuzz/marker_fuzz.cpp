// PEP 508 markers: a marker text, then the values of some variables (one
// part each, in the order below; a missing part leaves the variable out). A
// valid marker reads back from its text form as itself and evaluates alike.
#include <array>
#include <variant>

#include "fuzz_input.h"
#include "pep/errors.h"
#include "pep/marker.h"

namespace {

constexpr std::array<const char*, 9> kVariables = {
    "python_version",   "python_full_version",    "sys_platform", "platform_system", "os_name",
    "platform_release", "implementation_version", "extra",        "extras"};

// The result, or which error it gave.
using Outcome = std::variant<bool, std::string>;

Outcome evaluate(const pep::Marker& marker, const pep::Environment& environment) {
  try {
    return marker.evaluate(environment);
  } catch (const pep::UndefinedEnvironmentName&) {
    return std::string("undefined name");
  } catch (const pep::UndefinedComparison&) {
    return std::string("undefined comparison");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tolve::fuzz::expect;
  auto texts = tolve::fuzz::parts(data, size, kVariables.size() + 1);
  std::optional<pep::Marker> marker;
  try {
    marker = pep::Marker::parse(texts[0]);
  } catch (const pep::InvalidMarker&) {
    return 0;
  }
  std::string written = marker->str();
  std::optional<pep::Marker> again;
  try {
    again = pep::Marker::parse(written);
  } catch (const pep::InvalidMarker& e) {
    tolve::fuzz::fail("the text form is rejected", e.what());
  }
  expect(again->str() == written, "the text form reads back as itself", written);
  pep::Environment environment;
  for (std::size_t i = 1; i < texts.size(); ++i) {
    environment.emplace_back(kVariables[i - 1], texts[i]);
  }
  expect(evaluate(*marker, environment) == evaluate(*again, environment),
         "the text form evaluates alike", written);
  return 0;
}
