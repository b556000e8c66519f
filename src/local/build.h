// The source distribution and the removal of build artifacts, both in the
// working directory.
#pragma once

namespace tolve {

class VirtualEnvironment;

// Builds the source distribution into `dist/` with the environment's `build`
// front end, its output shown as it comes. Throws Exit{1} (after one line on
// standard error) when the environment is missing, and RuntimeError when the
// build fails.
void build_sdist(const VirtualEnvironment& venv);

// Removes build/, dist/, .venv/, wheelhouse/, the *.egg-info, *.build and
// *.dist trees here, then every __pycache__ and *.pyc below. The first failing
// removal throws; what went before stays removed. Defined in clean.cpp.
void clean();

}  // namespace tolve
