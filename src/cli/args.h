// The parsed command line: one record per run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "project/package.h"

namespace tolve {

// Every field any command has; a command's handler reads only its own.
struct Args {
  std::string directory = ".";
  std::string command;

  // requirements
  std::vector<std::string> extras;

  // test and build
  bool wheel = false;
  std::string arch = "x86_64";
  std::string libc = "glibc";
  std::optional<std::string> python;
  std::optional<std::string> setup;
  std::optional<std::string> teardown;
  std::string path = "tests/";  // test only

  // build
  bool sdist = false;
  bool native_wheel = false;
  bool executable = false;
  bool no_compress = false;
  bool no_lto = false;

  // lint and config-diff
  bool fix = false;
  bool workflow = false;
  bool colour = false;

  // init
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> author_name;
  std::optional<std::string> author_email;
  std::optional<std::string> license;
};

// What a handler knows of the program besides its arguments: the package it
// runs from and the top-level usage text.
class Parser {
 public:
  virtual ~Parser() = default;
  virtual const Package& package() const = 0;
  virtual std::string usage() const = 0;  // the top-level usage, ending in a line end
};

}  // namespace tolve
