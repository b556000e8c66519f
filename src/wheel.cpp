/*
 * Defines the container wheel-build entry points of tolve::wheel so that each one throws
 * RuntimeError through one shared helper instead of returning.
 */
#include "wheel.h"

#include "errors.h"

namespace tolve::wheel {

// Not built yet: every entry point fails loudly.
[[noreturn]] static void not_built() { throw RuntimeError("container builds are not built yet"); }

// Because not_built is marked noreturn, functions with non-void return types compile without a
// return statement, and callers never receive a value from them.
bool check_docker() { not_built(); }
std::string get_python_interpreter(const std::string&) { not_built(); }
std::string get_manylinux_image(const std::string&, const std::string&) { not_built(); }
// The parameters are unnamed and never read, because the throw happens first.
void build_manylinux_wheel(bool, const std::string&, const std::string&, const std::string&,
                           const std::optional<std::string>&, const std::optional<std::string>&) {
  not_built();
}
// No optional is ever returned here, so an empty result cannot signal that no wheel was found.
std::optional<std::string> find_wheel(const std::string&, const std::string&) { not_built(); }
std::string get_platform(const std::string&) { not_built(); }
std::string get_python_image(const std::string&, const std::string&) { not_built(); }
void test_manylinux_wheel(const std::string&, const std::string&, const std::string&,
                          const std::optional<std::string>&, const std::optional<std::string>&,
                          const std::optional<std::vector<std::string>>&) {
  not_built();
}

}  // namespace tolve::wheel
