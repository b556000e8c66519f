// Where a setuptools project keeps its top-level packages.
#pragma once

#include <string>

#include "project/project_config.h"

namespace tolve {

// The directory, relative to the project, that holds the project's
// top-level packages and that setuptools writes the egg-info into: the ""
// entry of [tool.setuptools] package-dir, else the one directory that
// [tool.setuptools.packages.find] where names, else "." (a flat project).
// Several `where` directories map each package on its own, so the egg-info
// stays at the top and "." is the answer. A value of the wrong type fails
// with WrongValueType carrying it.
std::string package_root(const ProjectConfig& config);

}  // namespace tolve
