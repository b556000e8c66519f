#include <algorithm>
#include <array>

#include "pep/requirement.h"
#include "text_rules.h"
#include "unicode_class.h"

namespace pep {

namespace {

// Each byte as the canonical form writes it: capitals in lower case, every
// separator as "-". The loops below take no branch on the bytes, which in a
// list of names are too varied to predict.
constexpr std::array<char, 256> kCanonicalByte = [] {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<char>(c - 'A' + 'a');
  table['_'] = table['.'] = '-';
  return table;
}();

char canonical_byte(char c) { return kCanonicalByte[static_cast<unsigned char>(c)]; }

}  // namespace

bool is_canonical_ascii_name(std::string_view name) {
  bool changed = false;
  char previous = '\0';
  for (char c : name) {
    changed |= (canonical_byte(c) != c) | ((c == '-') & (previous == '-'));
    previous = c;
  }
  return !changed;
}

bool is_valid_name(std::string_view name) {
  if (name.empty() || !is_ascii_alnum(name.front()) || !is_ascii_alnum(name.back())) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return is_ascii_alnum(c) || is_separator(c);
  });
}

std::size_t canonicalize_ascii_name(std::string_view name, char* out) {
  std::size_t size = 0;
  bool in_run = false;
  for (char c : name) {
    char mapped = canonical_byte(c);
    bool separator = mapped == '-';
    out[size] = mapped;
    size += !(separator & in_run);
    in_run = separator;
  }
  return size;
}

std::string canonicalize_name(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Beyond ASCII, lower case may take more bytes; what is left to do after
  // it is the same.
  std::string lowered = ascii ? std::string() : detail::python_lower(name);
  std::string_view source = ascii ? name : lowered;
  std::string out(source.size(), '\0');
  out.resize(canonicalize_ascii_name(source, out.data()));
  return out;
}

}  // namespace pep
