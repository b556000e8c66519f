// Running one child while keeping the terminal quiet: its output held back
// unless it fails, and, on a terminal, a spinner after the action's label.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/subprocess.h"

namespace tolve {

// The spinner's characters, one step every 0.1 seconds.
inline constexpr std::array<std::string_view, 10> kSpinnerFrames = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                                    "⠴", "⠦", "⠧", "⠇", "⠏"};

// Runs `args` with both output streams captured. When it fails, shows what
// it wrote, each stream on its own, and with `check` throws
// CalledProcessError. `env` none: this process's environment.
process::CompletedProcess chronic(std::vector<std::string> args,
                                  std::optional<process::Environment> env = std::nullopt,
                                  bool check = true);

// Announces `action` and runs `args`, output captured. On a terminal a
// spinner turns after the label until the child ends, and the line is then
// erased; elsewhere the label is printed once, followed by "...". With
// `quiet` a failure shows the output and throws, as `chronic` does.
process::CompletedProcess spinner(std::string_view action, std::vector<std::string> args,
                                  bool quiet = false);

}  // namespace tolve
