// Template rendering: a template text, then the values of the placeholders
// below (one part each; a missing part leaves the name out). A rendered text
// with its braces doubled renders back to itself.
#include <array>

#include "system/errors.h"
#include "fuzz_input.h"
#include "project/template.h"

namespace {

constexpr std::array<const char*, 7> kNames = {"name",         "description",  "author_name",
                                               "author_email", "license_spdx", "python_version",
                                               "project_name"};

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '{' || c == '}') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto texts = tolve::fuzz::parts(data, size, kNames.size() + 1);
  tolve::TemplateValues values;
  for (std::size_t i = 1; i < texts.size(); ++i) values.emplace_back(kNames[i - 1], texts[i]);
  std::string rendered;
  try {
    rendered = tolve::render_template(texts[0], values);
  } catch (const tolve::MissingKey&) {
    return 0;
  } catch (const tolve::ValueError&) {
    return 0;
  }
  tolve::fuzz::expect(tolve::render_template(escaped(rendered), {}) == rendered,
                      "doubled braces render as single ones", rendered);
  return 0;
}
