#include "text/utf8.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolve {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `pos`, or 0 when it is
// ill-formed; then `*bad` is the length of its maximal subpart.
size_t sequence_length(std::string_view text, size_t pos, size_t* bad) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  *bad = 1;
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (pos + i >= text.size()) return 0;
    unsigned char next = byte(pos + i);
    bool in_range = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    if (!in_range) return 0;
    *bad = i + 1;
  }
  return length;
}

// The end of the run of ASCII bytes at `pos`, eight at a time: output is
// mostly ASCII, and may be hundreds of megabytes of it.
size_t skip_ascii(std::string_view text, size_t pos) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  uint64_t word;
  while (pos + sizeof word <= text.size()) {
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (word & kHighBits) break;
    pos += sizeof word;
  }
  return pos;
}

// The end of the well-formed prefix of `text`.
size_t valid_prefix(std::string_view text) {
  size_t bad;
  size_t pos = 0;
  while (pos < text.size()) {
    pos = skip_ascii(text, pos);
    if (pos == text.size()) break;
    size_t length = sequence_length(text, pos, &bad);
    if (length == 0) break;
    pos += length;
  }
  return pos;
}

}  // namespace

Utf8Char decode_utf8_at(std::string_view text, size_t pos) {
  size_t bad;
  size_t length = sequence_length(text, pos, &bad);
  if (length == 0) return {};
  // The lead byte keeps 7, 5, 4 or 3 bits of the code, each follower 6.
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(text[pos]) & kLeadBits[length];
  for (size_t i = 1; i < length; ++i) {
    code = code << 6 | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  return {code, length};
}

size_t invalid_utf8_offset(std::string_view text) {
  size_t end = valid_prefix(text);
  return end == text.size() ? std::string_view::npos : end;
}

size_t code_point_count(std::string_view text) {
  size_t count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

bool is_valid_utf8(std::string_view text) { return valid_prefix(text) == text.size(); }

void repair_utf8(std::string& text) {
  size_t bad;
  size_t pos = valid_prefix(text);
  if (pos == text.size()) return;

  std::string repaired(text, 0, pos);
  while (pos < text.size()) {
    size_t length = sequence_length(text, pos, &bad);
    if (length == 0) {
      repaired += kReplacement;
      pos += bad;
    } else {
      repaired.append(text, pos, length);
      pos += length;
    }
  }
  text = std::move(repaired);
}

std::optional<std::string> utf8_decode_error(std::string_view text) {
  size_t bad;
  size_t pos = skip_ascii(text, 0);
  while (pos < text.size()) {
    if (size_t length = sequence_length(text, pos, &bad)) {
      pos = skip_ascii(text, pos + length);
      continue;
    }
    auto lead = static_cast<unsigned char>(text[pos]);
    const char* reason = lead < 0xC2 || lead > 0xF4 ? "invalid start byte"
                         : pos + bad == text.size() ? "unexpected end of data"
                                                    : "invalid continuation byte";
    if (bad == 1) {
      return fmt::format("'utf-8' codec can't decode byte 0x{:02x} in position {}: {}", lead, pos,
                         reason);
    }
    return fmt::format("'utf-8' codec can't decode bytes in position {}-{}: {}", pos, pos + bad - 1,
                       reason);
  }
  return std::nullopt;
}

std::optional<Utf8EncodeError> utf8_encode_error(std::string_view text) {
  const size_t first = invalid_utf8_offset(text);
  if (first == std::string_view::npos) return std::nullopt;
  // Each byte of an ill-formed sequence is one escaped character.
  size_t bad;
  size_t pos = first;
  while (pos < text.size() && sequence_length(text, pos, &bad) == 0) pos += bad;
  const size_t start = code_point_count(text.substr(0, first));
  const size_t end = start + (pos - first);
  if (end - start == 1) {
    return Utf8EncodeError{start, end,
                           fmt::format("'utf-8' codec can't encode character '\\udc{:02x}' in "
                                       "position {}: {}",
                                       static_cast<unsigned char>(text[first]), start,
                                       Utf8EncodeError::kReason)};
  }
  return Utf8EncodeError{
      start, end,
      fmt::format("'utf-8' codec can't encode characters in position {}-{}: {}", start, end - 1,
                  Utf8EncodeError::kReason)};
}

}  // namespace tolve
