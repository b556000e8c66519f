// The `tolve` command line: parsing, the change of directory and dispatch.
#pragma once

#include <string>
#include <vector>

#include "package.h"

namespace tolve::cli {

// Parses argv (without the program name), changes to --directory and runs
// the chosen command's handler; returns its exit status.
int main(const std::vector<std::string>& argv, const Package& package);

}  // namespace tolve::cli
