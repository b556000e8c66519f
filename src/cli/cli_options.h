// The `tolve` command line: its options, its commands and their arguments.
#pragma once

#include <string>

#include "cli/arg_parser.h"

namespace tolve::cli {

// The top-level parser; --version prints "tolve " and `version`.
ArgumentParser make_parser(const std::string& version);

}  // namespace tolve::cli
