// What every container run shares: the images, the package indexes given to
// pip inside containers, and the steps each build or test takes in turn.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolve::container {

// The PyPA manylinux and musllinux images: prefix, image name, ":latest".
inline constexpr std::string_view kPypaImagePrefix = "quay.io/pypa/";
// The builder image (Python, pip, Nuitka, mold, patchelf); tagged
// "<python>-<libc>". It is not published anywhere: a user builds and tags it
// locally, so no registry namespace that someone else could claim is pulled.
inline constexpr std::string_view kBuilderImage = "localhost/tolve-builder";
// Installs the emulators that let the engine run foreign architectures.
inline constexpr std::string_view kBinfmtImage = "docker.io/tonistiigi/binfmt";

// Cited by the executable script beside its patchelf step: the upstream
// tracker where the stray libgcc_s.so.1 dependency of onefile binaries is
// reported.
inline constexpr std::string_view kWorkaroundIssueUrl = "https://github.com/Nuitka/Nuitka/issues";

// The git identity of the test container.
inline constexpr std::string_view kTestRunnerEmail = "test-runner@example.com";

// The two extra package indexes given to pip inside containers. Settings,
// not fixed hosts: an extra index on a domain we do not control would let
// whoever registers it serve code into every build. The defaults are
// file URLs inside the mounted project, which pip passes over when absent.
inline constexpr const char* kExtraIndexVariable = "TOLVE_EXTRA_INDEX_URL";
inline constexpr const char* kSimpleIndexVariable = "TOLVE_SIMPLE_INDEX_URL";
inline constexpr std::string_view kDefaultExtraIndexUrl = "file:///src/.tolve/index";
inline constexpr std::string_view kDefaultSimpleIndexUrl = "file:///src/.tolve/index/simple";

// The package root (container_scripts.h) of a flat project: its top, the
// mounted /src itself.
inline constexpr const char* kFlatProject = ".";

// The setting's value, or the default when unset or empty.
std::string extra_index_url();
std::string simple_index_url();

// The machine field of the host's uname ("x86_64" on a 64-bit PC).
std::string host_machine();

// The working directory, mounted into every container at /src.
std::string mount_source();

// A setup or teardown text as it stands in a script: empty when absent.
std::string_view piece(const std::optional<std::string>& text);

// Whether the Docker client answers `docker --version`.
bool check_docker();

// The docker platform of a target architecture ("linux/amd64" for x86_64).
std::string get_platform(const std::string& arch);

// The builder image tagged for a Python version and a libc.
std::string get_python_image(const std::string& python, const std::string& libc);

// The interpreter tag of a Python version, as in the PyPA images ("cp311-cp311").
std::string get_python_interpreter(const std::string& python_version);

// Ends the process with status 1 and one line on standard error when the
// Docker client does not answer.
void require_docker();

// Installs emulators when `arch` is not the host's machine name, compared
// as text (so i686 on x86_64 installs them too).
void install_emulators_for(const std::string& arch);

// Runs a docker command with our output flushed first, the child writing
// straight to our streams; a non-zero status throws CalledProcessError.
void run(std::vector<std::string> args);

}  // namespace tolve::container
