// The image names, the wheel lookup, and the wheel builds and tests run by a
// stand-in docker client.
#include "container/wheel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "container/container.h"
#include "container/stand_in_docker.h"
#include "system/errors.h"

namespace tolve::wheel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// musl always gives musllinux_1_2. Any other libc, even an empty one, gives manylinux: 2_35 for
// armv7l, 2_39 for riscv64 and 2_34 otherwise.
TEST(TargetTest, ManylinuxImage) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"x86_64", "musl", "musllinux_1_2_x86_64"},     {"armv7l", "musl", "musllinux_1_2_armv7l"},
      {"riscv64", "musl", "musllinux_1_2_riscv64"},   {"armv7l", "glibc", "manylinux_2_35_armv7l"},
      {"riscv64", "glibc", "manylinux_2_39_riscv64"}, {"x86_64", "glibc", "manylinux_2_34_x86_64"},
      {"aarch64", "glibc", "manylinux_2_34_aarch64"}, {"i686", "glibc", "manylinux_2_34_i686"},
      {"ppc64le", "", "manylinux_2_34_ppc64le"},
  };
  for (const auto& [arch, libc, image] : cases) {
    EXPECT_EQ(get_manylinux_image(arch, libc), image) << arch << " " << libc;
  }
}

TEST_F(DockerTest, FindWheel) {
  // The scratch directory has no dist/ yet, so the stat check fails and the result is nullopt.
  EXPECT_EQ(find_wheel("dist", "x86_64"), std::nullopt);
  // The * glob does not match a leading dot, so this hidden wheel is ignored.
  touch("dist/.b-1-cp311-linux_x86_64.whl");
  EXPECT_EQ(find_wheel("dist", "x86_64"), std::nullopt);
  touch("dist/a-1-cp311-linux_aarch64.whl");
  // With no x86_64 wheel present, the fallback pattern returns the aarch64 wheel.
  EXPECT_EQ(find_wheel("dist", "x86_64"), "dist/a-1-cp311-linux_aarch64.whl");
  touch("dist/a-1-cp311-linux_x86_64.whl");
  // Once an x86_64 wheel exists, the architecture pattern wins.
  EXPECT_EQ(find_wheel("dist", "x86_64"), "dist/a-1-cp311-linux_x86_64.whl");
  touch("file");
  EXPECT_EQ(find_wheel("file", "x86_64"), std::nullopt);
  // The directory must exist as written before it is matched as a pattern.
  EXPECT_EQ(find_wheel("dis?", "x86_64"), std::nullopt);
  fs::create_directory("dis?");
  // A directory literally named dis? now passes the stat check, and the glob's ? matches the t of
  // dist, so dist's wheel is returned.
  EXPECT_EQ(find_wheel("dis?", "x86_64"), "dist/a-1-cp311-linux_x86_64.whl");
}

// Both operations check Docker first. Each throws Exit with status 1, prints only the error line,
// and never reaches image selection or the wheel lookup.
TEST_F(DockerTest, MissingDockerEndsTheProcess) {
  setenv("FAKE_DOCKER_FAIL", "--version", 1);
  touch("dist/a.whl");
  const std::function<void()> operations[] = {
      [] {
        build_manylinux_wheel(true, "x86_64", "glibc", "3.11", std::nullopt, std::nullopt,
                              container::kFlatProject);
      },
      [] { test_manylinux_wheel("x86_64", "glibc", "3.11", std::nullopt, std::nullopt, {}); },
  };
  for (const auto& operation : operations) {
    CaptureStdout();
    CaptureStderr();
    try {
      operation();
      ADD_FAILURE() << "no exit";
    } catch (const Exit& exit) {
      EXPECT_EQ(exit.status, 1);
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "Error: Docker is not available\n");
  }
  // One version check per operation, and no other docker call.
  EXPECT_THAT(calls(), ElementsAre("--version|", "--version|"));
}

TEST_F(DockerTest, BuildRunsTheContainer) {
  CaptureStdout();
  // A foreign architecture makes three docker calls: the version check, the emulator install and
  // the container run.
  build_manylinux_wheel(false, foreign(), "musl", "3.12", std::nullopt, std::nullopt,
                        container::kFlatProject);
  EXPECT_EQ(GetCapturedStdout(), "Building manylinux wheel for " + foreign() +
                                     " (musl) with Python 3.12...\nManylinux wheel built for " +
                                     foreign() + "\n");
  auto logged = calls();
  ASSERT_EQ(logged.size(), 3u);
  // The run mounts the current directory with -v and uses the :latest image with no --platform.
  // The script argument starts with its leading line break.
  EXPECT_TRUE(logged[2].starts_with("run|--rm|-v|" + fs::current_path().string() + ":/src|" +
                                    std::string(container::kPypaImagePrefix) + "musllinux_1_2_" +
                                    foreign() + ":latest|/bin/bash|-ec|\n"))
      << logged[2];
}

TEST_F(DockerTest, FailingContainerRaises) {
  // Only arguments beginning with run --rm fail, so the version check passes. The host
  // architecture needs no emulator, so the container run is the call that exits with 7 and raises
  // CalledProcessError.
  setenv("FAKE_DOCKER_FAIL", "run --rm", 1);
  touch("dist/a.whl");
  CaptureStdout();
  try {
    test_manylinux_wheel(host(), "glibc", "3.12", std::nullopt, std::nullopt, std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const CalledProcessError& error) {
    EXPECT_EQ(error.returncode, 7);
    // Element 5 of the failed command is the builder image.
    EXPECT_EQ(error.cmd.at(5), std::string(container::kBuilderImage) + ":3.12-glibc");
  }
  // The start line is printed before the run, and the pass line is never reached.
  EXPECT_EQ(GetCapturedStdout(), "Testing wheel dist/a.whl on " +
                                     container::get_python_image("3.12", "glibc") + "...\n");
}

TEST_F(DockerTest, NoWheelToTest) {
  // riscv64 is included to show that the lookup happens before the riscv64 skip.
  for (const char* arch : {"x86_64", "riscv64"}) {
    try {
      test_manylinux_wheel(arch, "glibc", "3.11", std::nullopt, std::nullopt, std::nullopt);
      ADD_FAILURE() << "no error";
    } catch (const FileNotFound& error) {
      EXPECT_EQ(error.what(), "Error: No wheel found for architecture " + std::string(arch));
    }
  }
}

// With a wheel in wheelhouse/, this target prints only the warning to stderr and logs only the
// version check, so neither an emulator install nor a container run happens.
TEST_F(DockerTest, Riscv64Glibc311IsSkipped) {
  touch("wheelhouse/a-1-cp311-manylinux_2_39_riscv64.whl");
  CaptureStdout();
  CaptureStderr();
  test_manylinux_wheel("riscv64", "glibc", "3.11", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(),
            "WARNING: python image does not support cp311-manylinux_2_39_riscv64, exiting without "
            "error\n");
  EXPECT_THAT(calls(), ElementsAre("--version|"));
}

}  // namespace
}  // namespace tolve::wheel
