// Where the running package lives and which version it is: the binding
// learns both from the interpreter and hands them to the core explicitly.
#pragma once

#include <filesystem>
#include <string>

namespace tolve {

struct Package {
  std::filesystem::path dir;  // the package directory, holding the templates
  std::string version;        // "dev" when no distribution is installed
};

}  // namespace tolve
