// build_manylinux_wheel: the project's wheel, built in a PyPA image.
#include "container/container.h"
#include "container/container_scripts.h"
#include "container/wheel.h"
#include "system/console.h"

namespace tolve::wheel {

void build_manylinux_wheel(bool native, const std::string& arch, const std::string& libc,
                           const std::string& python, const std::optional<std::string>& setup,
                           const std::optional<std::string>& teardown,
                           const std::string& package_root) {
  // This check comes first, so a missing Docker ends the run before anything is printed.
  container::require_docker();
  // For example, aarch64 with musl gives musllinux_1_2_aarch64, run with the :latest tag after
  // kPypaImagePrefix.
  const std::string image = get_manylinux_image(arch, libc);
  const std::string python_interpreter = container::get_python_interpreter(python);
  // The script is run by /bin/bash with -ec, so any failing line stops the build.
  std::string script = container::wheel_build_script(native, arch, python_interpreter, setup,
                                                     teardown, package_root);
  console::out("Building manylinux wheel for " + arch + " (" + libc + ") with Python " + python +
               "...\n");
  // Emulators go in before the run so that the image for a foreign architecture can start.
  container::install_emulators_for(arch);
  // The image is named for the architecture, so no platform is passed.
  container::run({"docker", "run", "--rm", "-v", container::mount_source() + ":/src",
                  std::string(container::kPypaImagePrefix) + image + ":latest", "/bin/bash", "-ec",
                  std::move(script)});
  console::out("Manylinux wheel built for " + arch + "\n");
}

}  // namespace tolve::wheel
