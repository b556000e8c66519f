// PEP 440 specifier sets: a set text and a version text. A valid set reads
// back from its text form as the same set, which contains the same versions.
#include "fuzz_input.h"
#include "pep/errors.h"
#include "pep/specifier.h"

namespace {

using pep::SpecifierSet;
using tolve::fuzz::expect;

bool has_arbitrary(const SpecifierSet& set) {
  for (const auto& clause : set.clauses()) {
    if (clause.op() == "===") return true;
  }
  return false;
}

void check_containment(const SpecifierSet& set, const SpecifierSet& again,
                       const std::string& item) {
  for (std::optional<bool> prereleases :
       {std::optional<bool>(), std::optional(true), std::optional(false)}) {
    bool contained = set.contains(item, prereleases);
    expect(again.contains(item, prereleases) == contained, "the text form contains alike", item);
    bool every_clause = true;
    for (const auto& clause : set.clauses()) {
      every_clause = every_clause && clause.contains(item, prereleases);
    }
    // An empty set refuses pre-releases where asked to, having no clause to do it.
    expect(every_clause == contained || (set.empty() && prereleases == false),
           "a set contains what each clause contains", item);
    auto version = pep::Version::try_parse(item);
    if (version && !has_arbitrary(set)) {
      expect(set.contains(*version, prereleases) == contained,
             "a version and its text are contained alike", item);
    }
  }
  expect(!set.contains(item, false) || set.contains(item), "refusing pre-releases only narrows",
         item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto texts = tolve::fuzz::parts(data, size, 2);
  SpecifierSet set;
  try {
    set = SpecifierSet::parse(texts[0]);
  } catch (const pep::InvalidSpecifier&) {
    return 0;
  }
  std::string text = set.str();
  SpecifierSet again = SpecifierSet::parse(text);
  expect(again.str() == text, "the text form reads back as itself", text);
  for (const auto& clause : again.clauses()) {
    expect(pep::Specifier::parse(clause.str()).str() == clause.str(), "each clause reads back",
           clause.str());
  }
  if (texts.size() > 1) check_containment(set, again, texts[1]);
  return 0;
}
