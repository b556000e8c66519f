// Standalone onefile executables built inside the builder container.
#pragma once

#include <optional>
#include <string>

namespace tolve::executable {

// `package_root` is where the project keeps `package` (container_scripts.h).
void build_executable(const std::string& package, const std::string& arch, const std::string& libc,
                      const std::string& python, const std::optional<std::string>& setup,
                      const std::optional<std::string>& teardown, bool no_compress, bool lto,
                      const std::string& package_root);

}  // namespace tolve::executable
