#include <algorithm>

#include "pep/requirement.h"
#include "unicode_class.h"

namespace pep {

std::size_t canonicalize_ascii_name(std::string_view name, char* out) {
  std::size_t size = 0;
  bool in_run = false;
  for (char c : name) {
    bool separator = c == '-' || c == '_' || c == '.';
    if (!separator) {
      out[size++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    } else if (!in_run) {
      out[size++] = '-';
    }
    in_run = separator;
  }
  return size;
}

std::string canonicalize_name(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Beyond ASCII, lower case may take more bytes; what is left to do after
  // it is the same.
  std::string lowered = ascii ? std::string() : detail::python_lower(name);
  std::string_view source = ascii ? name : lowered;
  std::string out(source.size(), '\0');
  out.resize(canonicalize_ascii_name(source, out.data()));
  return out;
}

}  // namespace pep
