// test_manylinux_wheel: a built wheel installed and tested in the builder image.
#include "container/container.h"
#include "container/container_scripts.h"
#include "container/wheel.h"
#include "system/console.h"
#include "system/errors.h"

namespace tolve::wheel {
namespace {

// A wheel in wheelhouse/ (auditwheel's output) wins over any in dist/.
std::optional<std::string> find_built_wheel(const std::string& arch) {
  // wheelhouse/ is searched first. Within each directory, find_wheel prefers a wheel tagged for
  // arch.
  for (const char* directory : {"wheelhouse", "dist"}) {
    if (auto wheel_path = find_wheel(directory, arch)) return wheel_path;
  }
  return std::nullopt;
}

// No builder image exists for this target.
bool unsupported_target(const std::string& arch, const std::string& libc,
                        const std::string& python) {
  // Matches only glibc on riscv64 with Python given exactly as the string 3.11.
  return arch == "riscv64" && python == "3.11" && libc == "glibc";
}

}  // namespace

void test_manylinux_wheel(const std::string& arch, const std::string& libc,
                          const std::string& python, const std::optional<std::string>& setup,
                          const std::optional<std::string>& teardown,
                          const std::optional<std::vector<std::string>>& test) {
  container::require_docker();
  // The lookup comes before the skip check, so riscv64 glibc 3.11 with no wheel still throws
  // FileNotFound.
  auto wheel_path = find_built_wheel(arch);
  if (!wheel_path) throw FileNotFound("Error: No wheel found for architecture " + arch);
  // Returns without error. The only docker call made so far is the version check, since no
  // emulator install or run follows.
  if (unsupported_target(arch, libc, python)) {
    console::err(
        "WARNING: python image does not support cp311-manylinux_2_39_riscv64, exiting without "
        "error\n");
    return;
  }
  std::string script = container::wheel_test_script(*wheel_path, setup, teardown, test);
  container::install_emulators_for(arch);
  // Unlike the wheel build, this runs the builder image for the Python version and libc and passes
  // --platform explicitly.
  const std::string image = container::get_python_image(python, libc);
  console::out("Testing wheel " + *wheel_path + " on " + image + "...\n");
  // The image sits at index 5 of this command, the position the failure test reads back from the
  // error.
  container::run({"docker", "run", "--rm", "--volume=" + container::mount_source() + ":/src",
                  "--platform=" + container::get_platform(arch), image, "/bin/sh", "-ec",
                  std::move(script)});
  console::out("Wheel tests passed\n");
}

}  // namespace tolve::wheel
