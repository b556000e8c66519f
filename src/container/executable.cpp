/*
 * Builds a onefile executable for one target. It gets the Nuitka flags and the build script from
 * container_scripts, then runs the script with /bin/sh -ec in the builder image for the Python
 * version and libc. The project is mounted at /src and the platform follows the architecture.
 * Docker is checked first, and emulators are installed before the run.
 */
#include "container/executable.h"

#include "container/container.h"
#include "container/container_scripts.h"
#include "system/console.h"

namespace tolve::executable {

void build_executable(const std::string& package, const std::string& arch, const std::string& libc,
                      const std::string& python, const std::optional<std::string>& setup,
                      const std::optional<std::string>& teardown, bool no_compress, bool lto,
                      const std::string& package_root) {
  container::require_docker();
  // For example, demo, aarch64, 3.11 and musl give demo-aarch64-cp311-cp311-musl. The flags and
  // the patchelf step in the script both use this name.
  const std::string exename =
      package + "-" + arch + "-" + container::get_python_interpreter(python) + "-" + libc;
  const auto flags = container::nuitka_flags(package, exename, lto, no_compress);
  std::string script =
      container::executable_build_script(package, exename, flags, setup, teardown, package_root);
  console::out("Building executables for " + arch + " (" + libc + ") with Python " + python +
               "...\n");
  container::install_emulators_for(arch);
  std::string volume = "--volume=" + container::mount_source() + ":/src";
  std::string platform = "--platform=" + container::get_platform(arch);
  std::string image = container::get_python_image(python, libc);
  container::run({"docker", "run", "--rm", std::move(volume), std::move(platform), std::move(image),
                  "/bin/sh", "-ec", std::move(script)});
  console::out("Executable built for " + arch + "\n");
}

}  // namespace tolve::executable
