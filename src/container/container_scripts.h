// The shell texts run inside containers. Each begins with a line break and
// ends with the teardown text and a line break; an absent or empty setup or
// teardown text leaves an empty line. The package indexes are those of the
// settings in container.h. `package_root` is the directory, relative to the
// project, that holds its top-level packages and their egg-info: "." for a
// flat project, whose scripts name no other.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolve::container {

// Builds the project's wheel into dist/ in a PyPA image (run by bash). A
// native wheel is repaired by auditwheel; a pure one is built without Nuitka.
std::string wheel_build_script(bool native, const std::string& arch,
                               const std::string& python_interpreter,
                               const std::optional<std::string>& setup,
                               const std::optional<std::string>& teardown,
                               const std::string& package_root);

// Installs the wheel with its test extra and runs the test lines (pytest on
// tests/ when absent) on a copy of tests/ (run by sh).
std::string wheel_test_script(const std::string& wheel_path,
                              const std::optional<std::string>& setup,
                              const std::optional<std::string>& teardown,
                              const std::optional<std::vector<std::string>>& test);

// Nuitka's options for a onefile executable written to dist/<exename>.
std::vector<std::string> nuitka_flags(const std::string& package, const std::string& exename,
                                      bool lto, bool no_compress);

// Compiles `package`, found in the package root, into dist/<exename> with
// Nuitka under mold (run by sh).
std::string executable_build_script(const std::string& package, const std::string& exename,
                                    const std::vector<std::string>& flags,
                                    const std::optional<std::string>& setup,
                                    const std::optional<std::string>& teardown,
                                    const std::string& package_root);

}  // namespace tolve::container
