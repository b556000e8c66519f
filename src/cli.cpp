/*
 * Prints "tolve " and the package version for a lone --version, then leaves through Exit{0}; every
 * other command line raises RuntimeError.
 */
#include "cli.h"

#include <cstdio>

#include "errors.h"

namespace tolve::cli {

int main(const std::vector<std::string>& argv, const Package& package) {
  if (argv.size() == 1 && argv[0] == "--version") {
    std::printf("tolve %s\n", package.version.c_str());
    throw Exit{0};
  }
  throw RuntimeError("command line not built yet");
}

}  // namespace tolve::cli
