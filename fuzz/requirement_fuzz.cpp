// PEP 508 requirements: a valid text reads back from its text form as an
// equal requirement with the same text form.
#include "fuzz_input.h"
#include "pep/errors.h"
#include "pep/requirement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tolve::fuzz::expect;
  std::string text(reinterpret_cast<const char*>(data), size);
  pep::Requirement requirement;
  try {
    requirement = pep::Requirement::parse(text);
  } catch (const pep::InvalidRequirement&) {
    return 0;
  }
  std::string written = requirement.str();
  pep::Requirement again;
  try {
    again = pep::Requirement::parse(written);
  } catch (const pep::InvalidRequirement& e) {
    tolve::fuzz::fail("the text form is rejected", e.what());
  }
  expect(again == requirement, "the text form reads back as an equal requirement", written);
  expect(again.str() == written, "the text form reads back as itself", written);
  return 0;
}
