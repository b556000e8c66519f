/*
 * Provides UTF-8 decoding, Python's \w test and Python's str.lower(), built on utf8proc's
 * character categories and case mappings. decode_at and decode_before turn bytes into code points,
 * treating an undecodable byte as a one-byte point so that scans always advance. is_word_boundary
 * uses them to inspect the characters on each side of a byte offset. python_lower decodes the
 * whole text first, because the final sigma depends on neighbouring characters, and then writes
 * each point back with append_utf8.
 */
#include "unicode_class.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>

namespace pep::detail {
namespace {

bool is_ascii_word(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Cased means an upper, lower or title case letter, or any code point whose lower or upper case
// mapping differs from itself.
bool is_cased(char32_t c) {
  auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  if (category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL ||
      category == UTF8PROC_CATEGORY_LT) {
    return true;
  }
  auto code = static_cast<utf8proc_int32_t>(c);
  return utf8proc_tolower(code) != code || utf8proc_toupper(code) != code;
}

// Marks and format characters, modifiers, and the in-word punctuation of the
// word-break rules.
bool is_case_ignorable(char32_t c) {
  // Checked by list before the category test; the full-width full stop and colon are tested beside
  // the array.
  static constexpr std::array<char32_t, 17> kInWordPunctuation = {
      U'\'',     U'.',      U':',      U'^',      U'`',      U'\u00B7',
      U'\u0387', U'\u055F', U'\u05F4', U'\u2018', U'\u2019', U'\u2024',
      U'\u2027', U'\uFE13', U'\uFE52', U'\uFE55', U'\uFF07'};
  if (std::find(kInWordPunctuation.begin(), kInWordPunctuation.end(), c) !=
          kInWordPunctuation.end() ||
      c == U'\uFF0E' || c == U'\uFF1A') {
    return true;
  }
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      return false;
  }
}

// Capital sigma lowers to the final form after a cased letter when no cased
// letter follows, case-ignorable characters skipped on both sides.
bool is_final_sigma(const std::u32string& text, std::size_t i) {
  // Walks left over ignorable characters to the nearest other character, which must be cased, then
  // right, where no cased letter may follow. In "ΟΔΟΣ" the last Σ has Ο before it and nothing
  // after, so it becomes ς, while the Σ of "ΣΑ" has nothing before it and becomes σ.
  std::size_t j = i;
  while (j > 0 && is_case_ignorable(text[j - 1])) --j;
  if (j == 0 || !is_cased(text[j - 1])) return false;
  std::size_t k = i + 1;
  while (k < text.size() && is_case_ignorable(text[k])) ++k;
  return k == text.size() || !is_cased(text[k]);
}

CodePoint decode_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return {0, 0};
  std::size_t start = pos - 1;
  // Steps back over at most three continuation bytes, the longest tail a UTF-8 sequence has.
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  auto point = decode_at(text, start);
  // If the sequence found does not end exactly at pos, the byte before pos is taken alone as an
  // undecodable byte.
  if (start + point.length != pos) return {static_cast<unsigned char>(text[pos - 1]), 1};
  return point;
}

// `\w`: letters, numbers and "_".
bool is_word_char(char32_t c) {
  // '_' is a word character only through this ASCII test; above ASCII, only the letter and number
  // categories count.
  if (c < 0x80) return is_ascii_word(static_cast<unsigned char>(c));
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

}  // namespace

CodePoint decode_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {0, 0};
  auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return {byte, 1};
  utf8proc_int32_t code = -1;
  auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                                 static_cast<utf8proc_ssize_t>(text.size() - pos), &code);
  // utf8proc_iterate returns a negative error for malformed or truncated input; the byte then
  // stands for itself with length 1.
  if (length <= 0) return {byte, 1};
  return {static_cast<char32_t>(code), static_cast<std::size_t>(length)};
}

bool is_word_boundary(std::string_view text, std::size_t pos) {
  bool before = pos > 0 && is_word_char(decode_before(text, pos).value);
  bool after = pos < text.size() && is_word_char(decode_at(text, pos).value);
  // At either end of the text the missing side counts as non-word, so a word character at position
  // 0 gives a boundary there.
  return before != after;
}

std::string python_lower(std::string_view text) {
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string out;
  out.reserve(text.size());
  // Pure ASCII needs no decoding and maps only A to Z.
  if (ascii) {
    for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  }
  // A byte that is no UTF-8 (a lone surrogate passed through from Python)
  // is kept as it is, standing meanwhile for a value past Unicode, which has
  // no case.
  constexpr char32_t kRawByte = 0x110000;
  std::u32string points;
  for (std::size_t pos = 0; pos < text.size();) {
    auto point = decode_at(text, pos);
    // A one-byte point at or above 0x80 can only come from a failed decode.
    bool raw = point.length == 1 && point.value >= 0x80;
    // Offsetting such a byte past the Unicode range keeps it out of every case mapping and lets
    // the second loop recover the original byte.
    points += raw ? kRawByte + point.value : point.value;
    pos += point.length;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    char32_t c = points[i];
    if (c >= kRawByte) {
      out += static_cast<char>(c - kRawByte);
    } else if (c == U'\u0130') {  // dotted capital I lowers to "i" and a combining dot
      out += "i\u0307";
    } else if (c == U'\u03A3') {
      append_utf8(out, is_final_sigma(points, i) ? U'\u03C2' : U'\u03C3');
    } else {
      append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

std::size_t code_point_offset(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  // Counts the bytes that start a character, that is, all but continuation bytes of the form
  // 10xxxxxx; in "é1", byte offset 2 lies after one code point.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.begin() + pos, [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void append_utf8(std::string& out, char32_t c) {
  utf8proc_uint8_t buffer[4];
  // utf8proc_encode_char writes one to four bytes and returns how many.
  auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace pep::detail
