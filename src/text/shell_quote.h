// Text made safe to hand to a POSIX shell as one word.
#pragma once

#include <string>
#include <string_view>

namespace tolve {

// `text` unchanged when it holds only letters, digits and "_@%+=:,./-" (and
// is not empty); otherwise between single quotes, each single quote inside
// written as '"'"'. The shell reads the result back as `text`.
std::string shell_quote(std::string_view text);

}  // namespace tolve
