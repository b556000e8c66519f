// Wheels built and tested inside manylinux and musllinux containers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolve::wheel {

std::string get_manylinux_image(const std::string& arch, const std::string& libc);
// `package_root` is where the project keeps its packages (container_scripts.h).
void build_manylinux_wheel(bool native, const std::string& arch, const std::string& libc,
                           const std::string& python, const std::optional<std::string>& setup,
                           const std::optional<std::string>& teardown,
                           const std::string& package_root);
std::optional<std::string> find_wheel(const std::string& directory, const std::string& arch);
void test_manylinux_wheel(const std::string& arch, const std::string& libc,
                          const std::string& python, const std::optional<std::string>& setup,
                          const std::optional<std::string>& teardown,
                          const std::optional<std::vector<std::string>>& test);

}  // namespace tolve::wheel
