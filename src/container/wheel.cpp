/*
 * Picks the PyPA image name for a target and finds a built wheel on disk.
 */
#include "container/wheel.h"

#include <sys/stat.h>

#include "system/shell_glob.h"

namespace tolve::wheel {
namespace {

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string get_manylinux_image(const std::string& arch, const std::string& libc) {
  if (libc == "musl") return "musllinux_1_2_" + arch;
  if (arch == "armv7l") return "manylinux_2_35_" + arch;
  if (arch == "riscv64") return "manylinux_2_39_" + arch;
  return "manylinux_2_34_" + arch;
}

// The directory is checked with stat as written before it is used as a glob prefix. A wheel tagged
// for arch is preferred, and any wheel is the fallback.
std::optional<std::string> find_wheel(const std::string& directory, const std::string& arch) {
  if (!exists(directory)) return std::nullopt;
  if (auto wheel = first_glob_match(directory + "/*_" + arch + ".whl")) return wheel;
  return first_glob_match(directory + "/*.whl");
}

}  // namespace tolve::wheel
