#include "container/wheel.h"

#include <sys/stat.h>

#include <cerrno>

#include "container/container.h"
#include "system/errors.h"
#include "system/shell_glob.h"
#include "system/subprocess.h"

namespace tolve::wheel {
namespace {

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

bool check_docker() {
  try {
    return process::run({"docker", "--version"}, {.capture = true, .text = false}).returncode == 0;
  } catch (const ProgramNotFound& e) {
    if (e.code == ENOENT) return false;
    throw;
  }
}

std::string get_python_interpreter(const std::string& python_version) {
  std::string digits;
  for (char c : python_version) {
    if (c != '.') digits += c;
  }
  return "cp" + digits + "-cp" + digits;
}

std::string get_manylinux_image(const std::string& arch, const std::string& libc) {
  if (libc == "musl") return "musllinux_1_2_" + arch;
  if (arch == "armv7l") return "manylinux_2_35_" + arch;
  if (arch == "riscv64") return "manylinux_2_39_" + arch;
  return "manylinux_2_34_" + arch;
}

std::optional<std::string> find_wheel(const std::string& directory, const std::string& arch) {
  if (!exists(directory)) return std::nullopt;
  if (auto wheel = first_glob_match(directory + "/*_" + arch + ".whl")) return wheel;
  return first_glob_match(directory + "/*.whl");
}

std::string get_platform(const std::string& arch) {
  if (arch == "i686") return "linux/386";
  if (arch == "x86_64") return "linux/amd64";
  if (arch == "armv7l") return "linux/arm/v7";
  if (arch == "aarch64") return "linux/arm64";
  return "linux/" + arch;
}

std::string get_python_image(const std::string& python, const std::string& libc) {
  return std::string(container::kBuilderImage) + ":" + python + "-" + libc;
}

}  // namespace tolve::wheel
