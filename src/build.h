// The source distribution and the removal of build artifacts.
#pragma once

namespace tolve {

class VirtualEnvironment;

void build_sdist(const VirtualEnvironment& venv);
void clean();

}  // namespace tolve
