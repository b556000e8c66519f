// The unified diff: an old and a new text, split into lines. Applied to the
// old lines as a patch, the diff gives the new lines.
#include <charconv>

#include "fuzz_input.h"
#include "text/text_lines.h"
#include "text/unified_diff.h"

namespace {

using Lines = std::vector<std::string>;
using tolve::fuzz::expect;
using tolve::fuzz::fail;

// Reads "a" or "a,b" of a hunk header: the first line and the count. A
// range of no lines names the line before it.
std::pair<std::size_t, std::size_t> range(std::string_view text) {
  std::size_t start = 0, count = 1;
  auto comma = text.find(',');
  auto number = [](std::string_view digits, std::size_t& value) {
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) fail("a range", digits);
  };
  number(text.substr(0, comma), start);
  if (comma != std::string_view::npos) number(text.substr(comma + 1), count);
  return {count == 0 ? start : start - 1, count};
}

// The patch applied to `old_lines`; every context and removed line must be
// the old line it stands for.
Lines apply(const Lines& diff, const Lines& old_lines) {
  Lines result;
  std::size_t at = 0;  // the next old line to copy
  for (std::size_t i = 2; i < diff.size();) {
    const std::string& header = diff[i++];
    std::string_view h = header;
    expect(h.starts_with("@@ -") && h.ends_with(" @@"), "a hunk header", header);
    h = h.substr(4, h.size() - 7);
    auto plus = h.find(" +");
    expect(plus != std::string_view::npos, "a hunk header", header);
    auto [old_start, old_count] = range(h.substr(0, plus));
    auto [new_start, new_count] = range(h.substr(plus + 2));
    expect(old_start >= at && old_start <= old_lines.size(), "hunks in order", header);
    expect(new_start == result.size() + (old_start - at), "the new range starts in step", header);
    result.insert(result.end(), old_lines.begin() + at, old_lines.begin() + old_start);
    at = old_start;
    std::size_t old_seen = 0, new_seen = 0;
    while (i < diff.size() && !diff[i].starts_with("@@ ")) {
      const std::string& line = diff[i++];
      expect(!line.empty(), "a body line has a mark");
      std::string text = line.substr(1);
      if (line[0] == '+') {
        result.push_back(text);
        ++new_seen;
        continue;
      }
      expect(line[0] == ' ' || line[0] == '-', "a body line has a mark", line);
      expect(at < old_lines.size() && old_lines[at] == text, "the old line", line);
      ++at;
      ++old_seen;
      if (line[0] == ' ') {
        result.push_back(text);
        ++new_seen;
      }
    }
    expect(old_seen == old_count && new_seen == new_count, "the counts of the header", header);
  }
  result.insert(result.end(), old_lines.begin() + at, old_lines.end());
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto texts = tolve::fuzz::parts(data, size, 2);
  Lines old_lines = tolve::split_lines(texts[0]);
  Lines new_lines = tolve::split_lines(texts.size() > 1 ? texts[1] : "");
  Lines diff = tolve::unified_diff(old_lines, new_lines, "old", "new");
  if (old_lines == new_lines) {
    expect(diff.empty(), "equal lists give no lines");
    return 0;
  }
  expect(diff.size() > 2 && diff[0] == "--- old\n" && diff[1] == "+++ new\n", "the file headers");
  for (auto& line : diff) {
    if (line.starts_with("@@ ")) {
      expect(line.ends_with("\n"), "a hunk header ends its line", line);
      line.pop_back();
    }
  }
  expect(apply(diff, old_lines) == new_lines, "the diff patches the old lines into the new");
  return 0;
}
