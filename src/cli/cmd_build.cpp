// `tolve build`: the source distribution, a pure wheel, a native wheel and an
// executable, in that order, each when asked for.
#include "cli/commands.h"
#include "cli/project_target.h"
#include "container/executable.h"
#include "container/wheel.h"
#include "local/build.h"
#include "local/virtual_env.h"
#include "project/package_root.h"
#include "project/project_config.h"
#include "project/value_text.h"

namespace tolve {
namespace {

void build_wheel(bool native, const Args& args, const ProjectConfig& config) {
  wheel::build_manylinux_wheel(native, args.arch, args.libc, target_python(args, config),
                               args.setup, args.teardown, package_root(config));
}

}  // namespace

int cmd_build(const Args& args, const Parser&) {
  // The tools go in on every build, before the project file is read.
  VirtualEnvironment venv = get_venv();
  venv.ensure_build_tools();
  ProjectConfig config;
  auto name = required_name(config);
  if (!name) return 1;
  if (args.sdist) build_sdist(venv);
  if (args.wheel) build_wheel(/*native=*/false, args, config);
  if (args.native_wheel) build_wheel(/*native=*/true, args, config);
  if (args.executable) {
    executable::build_executable(value_text(name), args.arch, args.libc,
                                 target_python(args, config), args.setup, args.teardown,
                                 args.no_compress, /*lto=*/!args.no_lto, package_root(config));
  }
  return 0;
}

}  // namespace tolve
