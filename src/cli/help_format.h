// Usage lines and help sections laid out as Python's argparse lays them out
// on an 80-column terminal, so the tool's help reads as Python users expect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolve::cli {

// "usage: prog [options] positionals", wrapped with the positionals on a line
// of their own when it does not fit; ends with a line end.
std::string format_usage(const std::string& prog, const std::vector<std::string>& optionals,
                         const std::vector<std::string>& positionals);

struct HelpItem {
  std::string invocation;  // "-C DIRECTORY, --directory DIRECTORY"
  std::string help;
  size_t indent;
};

struct HelpSection {
  std::string title;
  std::vector<HelpItem> items;
};

// The titled sections, their help texts aligned in one column and wrapped.
std::string format_sections(const std::vector<HelpSection>& sections);

// The words of text in lines of at most width characters (a longer word
// stands alone on its line).
std::vector<std::string> wrap(std::string_view text, size_t width);

}  // namespace tolve::cli
