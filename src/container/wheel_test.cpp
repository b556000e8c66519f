// The target mappings, the wheel lookup and the Docker check; container runs
// go to a stand-in docker client that logs the arguments of each call.
#include "container/wheel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>

#include "container/container.h"
#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve::wheel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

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

TEST(TargetTest, InterpreterAndBuilderImage) {
  EXPECT_EQ(get_python_interpreter("3.11"), "cp311-cp311");
  EXPECT_EQ(get_python_interpreter("3.12.4"), "cp3124-cp3124");
  EXPECT_EQ(get_python_interpreter(""), "cp-cp");
  EXPECT_EQ(get_python_image("3.11", "musl"), std::string(container::kBuilderImage) + ":3.11-musl");
  EXPECT_TRUE(container::kBuilderImage.ends_with("/tolve-builder"));
}

constexpr const char* kFakeDocker = R"(#!/bin/sh
printf '%s|' "$@" >> "$FAKE_DOCKER_LOG"
printf '\036' >> "$FAKE_DOCKER_LOG"
case "$*" in "$FAKE_DOCKER_FAIL"*) exit 7;; esac
)";

// A scratch directory made current, with a stand-in docker first on PATH.
class ContainerTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch_.enter();
    write_executable(dir() / "bin" / "docker", kFakeDocker);
    path_ = getenv("PATH");
    setenv("PATH", (dir() / "bin").c_str(), 1);
    setenv("FAKE_DOCKER_LOG", (dir() / "log").c_str(), 1);
    setenv("FAKE_DOCKER_FAIL", "never", 1);
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }
  const fs::path& dir() const { return scratch_.path(); }

  // Each call's arguments, joined with "|".
  std::vector<std::string> calls() {
    std::vector<std::string> records;
    std::ifstream log(dir() / "log");
    for (std::string record; std::getline(log, record, '\036');) records.push_back(record);
    return records;
  }
  void touch(const fs::path& relative) {
    if (relative.has_parent_path()) fs::create_directories(relative.parent_path());
    std::ofstream(relative).put('x');
  }
  static std::string host() {
    struct utsname name;
    uname(&name);
    return name.machine;
  }
  static std::string foreign() { return host() == "aarch64" ? "x86_64" : "aarch64"; }

  ScratchDir scratch_{"wheel_test"};
  std::string path_;
};

TEST_F(ContainerTest, CheckDocker) {
  EXPECT_TRUE(check_docker());
  EXPECT_THAT(calls(), ElementsAre("--version|"));
  setenv("FAKE_DOCKER_FAIL", "--version", 1);
  EXPECT_FALSE(check_docker());
  setenv("PATH", (dir() / "nothing").c_str(), 1);
  EXPECT_FALSE(check_docker());
}

TEST_F(ContainerTest, FindWheel) {
  EXPECT_EQ(find_wheel("dist", "x86_64"), std::nullopt);
  touch("dist/.b-1-cp311-linux_x86_64.whl");
  EXPECT_EQ(find_wheel("dist", "x86_64"), std::nullopt);
  touch("dist/a-1-cp311-linux_aarch64.whl");
  EXPECT_EQ(find_wheel("dist", "x86_64"), "dist/a-1-cp311-linux_aarch64.whl");
  touch("dist/a-1-cp311-linux_x86_64.whl");
  EXPECT_EQ(find_wheel("dist", "x86_64"), "dist/a-1-cp311-linux_x86_64.whl");
  touch("file");
  EXPECT_EQ(find_wheel("file", "x86_64"), std::nullopt);
  // The directory must exist as written before it is matched as a pattern.
  EXPECT_EQ(find_wheel("dis?", "x86_64"), std::nullopt);
  fs::create_directory("dis?");
  EXPECT_EQ(find_wheel("dis?", "x86_64"), "dist/a-1-cp311-linux_x86_64.whl");
}

TEST_F(ContainerTest, MissingDockerEndsTheProcess) {
  setenv("FAKE_DOCKER_FAIL", "--version", 1);
  touch("dist/a.whl");
  const std::function<void()> operations[] = {
      [] { build_manylinux_wheel(true, "x86_64", "glibc", "3.11", std::nullopt, std::nullopt); },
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
  EXPECT_THAT(calls(), ElementsAre("--version|", "--version|"));
}

TEST_F(ContainerTest, EmulatorsOnlyForAForeignArchitecture) {
  container::install_emulators_for(host());
  EXPECT_THAT(calls(), IsEmpty());
  container::install_emulators_for(foreign());
  container::install_emulators_for("i686");
  const std::string install =
      "run|--privileged|--rm|" + std::string(container::kBinfmtImage) + "|--install|all|";
  EXPECT_THAT(calls(), ElementsAre(install, install));
}

TEST_F(ContainerTest, BuildRunsTheContainer) {
  CaptureStdout();
  build_manylinux_wheel(false, foreign(), "musl", "3.12", std::nullopt, std::nullopt);
  EXPECT_EQ(GetCapturedStdout(), "Building manylinux wheel for " + foreign() +
                                     " (musl) with Python 3.12...\nManylinux wheel built for " +
                                     foreign() + "\n");
  auto logged = calls();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_TRUE(logged[2].starts_with("run|--rm|-v|" + fs::current_path().string() + ":/src|" +
                                    std::string(container::kPypaImagePrefix) + "musllinux_1_2_" +
                                    foreign() + ":latest|/bin/bash|-ec|\n"))
      << logged[2];
}

TEST_F(ContainerTest, FailingContainerRaises) {
  setenv("FAKE_DOCKER_FAIL", "run --rm", 1);
  touch("dist/a.whl");
  CaptureStdout();
  try {
    test_manylinux_wheel(host(), "glibc", "3.12", std::nullopt, std::nullopt, std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const CalledProcessError& error) {
    EXPECT_EQ(error.returncode, 7);
    EXPECT_EQ(error.cmd.at(5), std::string(container::kBuilderImage) + ":3.12-glibc");
  }
  EXPECT_EQ(GetCapturedStdout(),
            "Testing wheel dist/a.whl on " + get_python_image("3.12", "glibc") + "...\n");
}

TEST_F(ContainerTest, NoWheelToTest) {
  for (const char* arch : {"x86_64", "riscv64"}) {
    try {
      test_manylinux_wheel(arch, "glibc", "3.11", std::nullopt, std::nullopt, std::nullopt);
      ADD_FAILURE() << "no error";
    } catch (const FileNotFound& error) {
      EXPECT_EQ(error.what(), "Error: No wheel found for architecture " + std::string(arch));
    }
  }
}

TEST_F(ContainerTest, Riscv64Glibc311IsSkipped) {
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
