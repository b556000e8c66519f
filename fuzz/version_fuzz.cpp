// PEP 440 versions: two texts. Each valid one reads back from its normal form
// as an equal version, and the two order consistently.
#include <compare>

#include "fuzz_input.h"
#include "pep/errors.h"
#include "pep/version.h"

namespace {

using pep::Version;
using tolve::fuzz::expect;

// Checks that parse and try_parse agree on the text; a valid version must read back from its
// normal form as an equal version with the same normal form, and its canonical form must parse to
// an equal version. Returns no value for a rejected text.
std::optional<Version> read(const std::string& text) {
  auto version = Version::try_parse(text);
  try {
    Version::parse(text);
    expect(version.has_value(), "parse accepts what try_parse rejects", text);
  } catch (const pep::InvalidVersion&) {
    expect(!version, "parse rejects what try_parse accepts", text);
  }
  if (!version) return version;
  std::string normal = version->str();
  auto again = Version::try_parse(normal);
  expect(again && *again == *version, "the normal form reads back as an equal version", text);
  expect(again->str() == normal, "the normal form is its own normal form", normal);
  expect(Version::parse(version->canonical_str()) == *version, "the canonical form is equal", text);
  return version;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto texts = tolve::fuzz::parts(data, size, 2);
  auto a = read(texts[0]);
  // With a single part, b is a copy of a, so the checks below compare a version with itself.
  auto b = texts.size() > 1 ? read(texts[1]) : a;
  if (!a || !b) return 0;
  auto order = *a <=> *b;
  // `0 <=> order` reverses the order, so a "less" one way must be a "greater" the other way.
  expect((*b <=> *a) == (0 <=> order), "the order is antisymmetric", texts[0]);
  expect((order == 0) == (a->canonical_str() == b->canonical_str()),
         "equal versions have the same canonical form", texts[0]);
  expect(order != 0 || a->hash() == b->hash(), "equal versions hash alike", texts[0]);
  // compare_public ignores local segments, so it must match the full order only when neither
  // version has one.
  if (!a->is_local() && !b->is_local()) {
    expect(pep::compare_public(*a, *b) == order, "without local labels the orders agree", texts[0]);
  }
  return 0;
}
