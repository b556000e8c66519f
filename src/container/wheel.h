// Wheels built and tested inside manylinux and musllinux containers, and the
// pieces every container run shares.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolve::wheel {

bool check_docker();
std::string get_python_interpreter(const std::string& python_version);
std::string get_manylinux_image(const std::string& arch, const std::string& libc);
void build_manylinux_wheel(bool native, const std::string& arch, const std::string& libc,
                           const std::string& python, const std::optional<std::string>& setup,
                           const std::optional<std::string>& teardown);
std::optional<std::string> find_wheel(const std::string& directory, const std::string& arch);
std::string get_platform(const std::string& arch);
std::string get_python_image(const std::string& python, const std::string& libc);
void test_manylinux_wheel(const std::string& arch, const std::string& libc,
                          const std::string& python, const std::optional<std::string>& setup,
                          const std::optional<std::string>& teardown,
                          const std::optional<std::vector<std::string>>& test);

}  // namespace tolve::wheel
