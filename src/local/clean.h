// The removal of build artifacts from the working directory.
#pragma once

namespace tolve {

// Removes build/, dist/, .venv/, wheelhouse/, the *.egg-info, *.build and
// *.dist trees here, then every __pycache__ and *.pyc below. The first failing
// removal throws; what went before stays removed.
void clean();

}  // namespace tolve
