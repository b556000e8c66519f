// Splitting text into lines at every line end Python's str.splitlines knows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolve {

// The lines of UTF-8 `text`, without their ends. A line ends at "\r\n", "\n",
// "\r", or one of U+000B, U+000C, U+001C..U+001E, U+0085, U+2028, U+2029; a
// text that ends with a line end yields no empty last line.
std::vector<std::string> split_lines(std::string_view text);

}  // namespace tolve
