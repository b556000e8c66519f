// Test support: a scratch working directory with a stand-in docker client
// first on PATH, which logs the arguments of each call and fails the calls
// whose arguments begin with $FAKE_DOCKER_FAIL.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/scratch_dir.h"

namespace tolve {

inline constexpr const char* kFakeDocker = R"(#!/bin/sh
printf '%s|' "$@" >> "$FAKE_DOCKER_LOG"
printf '\036' >> "$FAKE_DOCKER_LOG"
case "$*" in "$FAKE_DOCKER_FAIL"*) exit 7;; esac
)";

class DockerTest : public testing::Test {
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
  const std::filesystem::path& dir() const { return scratch_.path(); }

  // Each call's arguments, joined with "|".
  std::vector<std::string> calls() {
    std::vector<std::string> records;
    std::ifstream log(dir() / "log");
    for (std::string record; std::getline(log, record, '\036');) records.push_back(record);
    return records;
  }
  static void touch(const std::filesystem::path& relative) {
    if (relative.has_parent_path()) std::filesystem::create_directories(relative.parent_path());
    std::ofstream(relative).put('x');
  }
  static std::string host() {
    struct utsname name;
    uname(&name);
    return name.machine;
  }
  static std::string foreign() { return host() == "aarch64" ? "x86_64" : "aarch64"; }

 private:
  ScratchDir scratch_{"docker_test"};
  std::string path_;
};

}  // namespace tolve
