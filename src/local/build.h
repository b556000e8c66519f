// The source distribution, built in the working directory.
#pragma once

namespace tolve {

class VirtualEnvironment;

// Builds the source distribution into `dist/` with the environment's `build`
// front end, its output shown as it comes. Throws Exit{1} (after one line on
// standard error) when the environment is missing, and RuntimeError when the
// build fails.
void build_sdist(const VirtualEnvironment& venv);

}  // namespace tolve
