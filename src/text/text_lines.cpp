#include "text/text_lines.h"

#include <cstddef>

namespace tolve {
namespace {

// The length in bytes of the line end that starts at `at`, or 0. Valid UTF-8
// never has the lead bytes 0xC2 and 0xE2 inside another character, so a byte
// scan finds the multi-byte ends without decoding.
std::size_t line_end_length(std::string_view text, std::size_t at) {
  std::string_view rest = text.substr(at);
  switch (static_cast<unsigned char>(rest[0])) {
    case '\r':
      return rest.starts_with("\r\n") ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
    case 0x1c:
    case 0x1d:
    case 0x1e:
      return 1;
    case 0xc2:
      return rest.starts_with("\xc2\x85") ? 2 : 0;
    case 0xe2:
      return rest.starts_with("\xe2\x80\xa8") || rest.starts_with("\xe2\x80\xa9") ? 3 : 0;
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end_length = line_end_length(text, at);
    if (end_length == 0) {
      ++at;
      continue;
    }
    lines.emplace_back(text.substr(start, at - start));
    at += end_length;
    start = at;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace tolve
