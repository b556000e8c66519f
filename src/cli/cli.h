// The `tolve` command line: parsing, the change of directory and dispatch.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/arg_parser.h"
#include "cli/args.h"
#include "project/package.h"

namespace tolve::cli {

// The top-level parser, as `main` uses it and as handlers receive it.
class TopLevelParser : public Parser {
 public:
  explicit TopLevelParser(Package package);
  Args parse(const std::vector<std::string>& argv) const { return parser_.parse(argv); }
  const Package& package() const override { return package_; }
  std::string usage() const override { return parser_.usage(); }

 private:
  Package package_;
  ArgumentParser parser_;
};

// Parses argv (without the program name), changes to --directory and runs
// the chosen command's handler; returns its exit status.
int main(const std::vector<std::string>& argv, const Package& package);

// `directory` made absolute against the working directory and normalised by
// its text alone: symbolic links are not resolved, so "a/.." is "." even
// when "a" links elsewhere.
std::filesystem::path lexically_absolute(const std::string& directory);

}  // namespace tolve::cli
