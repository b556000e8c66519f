/*
 * Helpers shared by container runs. They take the package index URLs from environment settings,
 * give host and mount details, and derive image and platform names from the architecture and
 * Python version. require_docker and install_emulators_for go through check_docker and run, which
 * start the docker client as a child process.
 */
#include "container/container.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "system/console.h"
#include "system/errors.h"
#include "system/subprocess.h"

namespace tolve::container {
namespace {

std::string setting(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  // An empty variable counts as unset and gives the fallback.
  return value == nullptr || *value == '\0' ? std::string(fallback) : std::string(value);
}

}  // namespace

std::string extra_index_url() { return setting(kExtraIndexVariable, kDefaultExtraIndexUrl); }

std::string simple_index_url() { return setting(kSimpleIndexVariable, kDefaultSimpleIndexUrl); }

std::string host_machine() {
  struct utsname name;
  if (uname(&name) != 0) throw OsError(errno, "");
  return name.machine;
}

std::string mount_source() {
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  if (error) throw OsError(error.value(), ".");
  return cwd.string();
}

std::string_view piece(const std::optional<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

bool check_docker() {
  try {
    return process::run({"docker", "--version"}, {.capture = true, .text = false}).returncode == 0;
  } catch (const ProgramNotFound& e) {
    // Only a missing docker program means Docker is absent; any other failure to start it
    // propagates.
    if (e.code == ENOENT) return false;
    throw;
  }
}

std::string get_platform(const std::string& arch) {
  if (arch == "i686") return "linux/386";
  if (arch == "x86_64") return "linux/amd64";
  if (arch == "armv7l") return "linux/arm/v7";
  if (arch == "aarch64") return "linux/arm64";
  // Any other architecture passes through: ppc64le gives linux/ppc64le.
  return "linux/" + arch;
}

std::string get_python_image(const std::string& python, const std::string& libc) {
  return std::string(kBuilderImage) + ":" + python + "-" + libc;
}

std::string get_python_interpreter(const std::string& python_version) {
  std::string digits;
  // Drops every dot: "3.11" gives cp311-cp311.
  for (char c : python_version) {
    if (c != '.') digits += c;
  }
  return "cp" + digits + "-cp" + digits;
}

void require_docker() {
  if (check_docker()) return;
  console::err("Error: Docker is not available\n");
  throw Exit{1};
}

void install_emulators_for(const std::string& arch) {
  if (arch == host_machine()) return;
  run({"docker", "run", "--privileged", "--rm", std::string(kBinfmtImage), "--install", "all"});
}

void run(std::vector<std::string> args) {
  // Flushing first keeps our buffered output ahead of what the child writes to the same streams.
  console::flush();
  process::run(std::move(args), {.check = true});
}

}  // namespace tolve::container
