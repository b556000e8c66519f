#include "pep/requirement.h"
#include "unicode_class.h"

namespace pep {

std::string canonicalize_name(std::string_view name) {
  std::string lowered = detail::python_lower(name);
  std::string out;
  out.reserve(lowered.size());
  for (char c : lowered) {
    bool separator = c == '-' || c == '_' || c == '.';
    if (!separator) {
      out += c;
    } else if (out.empty() || out.back() != '-') {
      out += '-';
    }
  }
  return out;
}

}  // namespace pep
