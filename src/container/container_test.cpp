// The target mappings, the Docker check and the emulator install; container
// runs go to a stand-in docker client.
#include "container/container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "container/stand_in_docker.h"

namespace tolve::container {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// get_platform puts linux/ before the architecture and maps the six known names to Docker
// platforms. An empty or differently cased name passes through unchanged.
TEST(TargetTest, Platform) {
  const std::pair<std::string, std::string> cases[] = {
      {"i686", "linux/386"},
      {"x86_64", "linux/amd64"},
      {"armv7l", "linux/arm/v7"},
      {"aarch64", "linux/arm64"},
      {"riscv64", "linux/riscv64"},
      {"ppc64le", "linux/ppc64le"},
      {"", "linux/"},
      {"X86_64", "linux/X86_64"},
  };
  for (const auto& [arch, platform] : cases) EXPECT_EQ(get_platform(arch), platform) << arch;
}

TEST(TargetTest, InterpreterAndBuilderImage) {
  // The tag drops every dot from the version and repeats itself. For example, 3.12.4 gives
  // cp3124-cp3124, and an empty version gives cp-cp.
  EXPECT_EQ(get_python_interpreter("3.11"), "cp311-cp311");
  EXPECT_EQ(get_python_interpreter("3.12.4"), "cp3124-cp3124");
  EXPECT_EQ(get_python_interpreter(""), "cp-cp");
  // The image tag is the version and the libc joined by a dash.
  EXPECT_EQ(get_python_image("3.11", "musl"), std::string(kBuilderImage) + ":3.11-musl");
  EXPECT_TRUE(kBuilderImage.ends_with("/tolve-builder"));
}

TEST_F(DockerTest, CheckDocker) {
  EXPECT_TRUE(check_docker());
  // check_docker makes a single docker --version call.
  EXPECT_THAT(calls(), ElementsAre("--version|"));
  setenv("FAKE_DOCKER_FAIL", "--version", 1);
  EXPECT_FALSE(check_docker());
  // With no docker on PATH, the check returns false rather than throwing.
  setenv("PATH", (dir() / "nothing").c_str(), 1);
  EXPECT_FALSE(check_docker());
}

TEST_F(DockerTest, EmulatorsOnlyForAForeignArchitecture) {
  // The host's own architecture logs no docker call. Each call for another architecture logs one
  // identical privileged binfmt install.
  install_emulators_for(host());
  EXPECT_THAT(calls(), IsEmpty());
  install_emulators_for(foreign());
  install_emulators_for("i686");
  const std::string install =
      "run|--privileged|--rm|" + std::string(kBinfmtImage) + "|--install|all|";
  EXPECT_THAT(calls(), ElementsAre(install, install));
}

}  // namespace
}  // namespace tolve::container
