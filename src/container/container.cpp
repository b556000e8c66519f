#include "container/container.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "container/wheel.h"
#include "system/console.h"
#include "system/errors.h"
#include "system/subprocess.h"

namespace tolve::container {
namespace {

std::string setting(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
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

void require_docker() {
  if (wheel::check_docker()) return;
  console::err("Error: Docker is not available\n");
  throw Exit{1};
}

void install_emulators_for(const std::string& arch) {
  if (arch == host_machine()) return;
  run({"docker", "run", "--privileged", "--rm", std::string(kBinfmtImage), "--install", "all"});
}

void run(std::vector<std::string> args) {
  console::flush();
  process::run(std::move(args), {.check = true});
}

}  // namespace tolve::container
