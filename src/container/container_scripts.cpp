#include "container/container_scripts.h"

#include <initializer_list>
#include <string_view>

#include "container/container.h"
#include "system/errors.h"
#include "text/shell_quote.h"

namespace tolve::container {
namespace {

// Each line followed by a line break.
std::string lines(std::initializer_list<std::string_view> text) {
  std::string script;
  for (auto line : text) {
    script += line;
    script += '\n';
  }
  return script;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A package index address in double quotes. The address comes from the
// environment: one that could end or expand the quoted word is refused
// rather than run as shell text.
std::string quoted_index(const std::string& url) {
  if (url.find_first_of("\"\\$`\n\r") != std::string::npos) {
    throw ValueError("package index address holds a quote, backslash, '$', '`' or line break: " +
                     url);
  }
  return quoted(url);
}

// The numeric owner and group of the project directory.
constexpr std::string_view kProjectOwner = "owner=$(stat -c '%u:%g' .)";

// Gives what the container's root made in the project to its owner: an
// editable install and a setuptools build leave *.egg-info in the package
// root, which is the top of a flat project and also looked at there. Other
// backends leave no build/ and no egg-info: an unmatched glob stays
// literal, so only what exists is chowned.
std::string give_to_owner(const std::string& package_root) {
  std::string paths = "dist/ *.egg-info/ ";
  if (package_root != kFlatProject) paths += shell_quote(package_root) + "/*.egg-info/ ";
  return "for path in " + paths +
         "build/; do if [ -e \"$path\" ]; then chown -R \"$owner\" \"$path\"; fi; done";
}

// The package as Nuitka finds it from the top of the project.
std::string package_path(const std::string& package, const std::string& package_root) {
  if (package_root == kFlatProject) return package;
  return shell_quote(package_root) + "/" + package;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += separator;
    text += words[i];
  }
  return text;
}

}  // namespace

std::string wheel_build_script(bool native, const std::string& arch,
                               const std::string& python_interpreter,
                               const std::optional<std::string>& setup,
                               const std::optional<std::string>& teardown,
                               const std::string& package_root) {
  std::vector<std::string> flags;
  if (!native) flags.push_back("--config-setting=build_with_nuitka=false");
  const std::string arch_wheels = "dist/*_" + arch + ".whl";
  return lines({
      "",
      "set -e",
      "manylinux-interpreters ensure " + quoted(python_interpreter),
      "PATH=" + quoted("/opt/python/" + python_interpreter + "/bin:$PATH"),
      "cd /src",
      piece(setup),
      "rm -rf build/",
      "python -m pip install   --upgrade   --extra-index-url=" + quoted_index(extra_index_url()) +
          "   --extra-index-url=" + quoted_index(simple_index_url()) + "   build",
      "python -m build --wheel " + joined(flags, " "),
      native ? "auditwheel repair " + arch_wheels : "",
      kProjectOwner,
      give_to_owner(package_root),
      native ? "rm -f " + arch_wheels : "",
      native ? "mv wheelhouse/* dist/" : "",
      "rm -rf wheelhouse/",
      piece(teardown),
  });
}

std::string wheel_test_script(const std::string& wheel_path,
                              const std::optional<std::string>& setup,
                              const std::optional<std::string>& teardown,
                              const std::optional<std::vector<std::string>>& test) {
  const std::string test_cmd = test ? joined(*test, "\n") : "python -m pytest -vv tests";
  return lines({
      "",
      "cd /src",
      piece(setup),
      "pip install   --root-user-action=ignore   --extra-index-url=" +
          quoted_index(extra_index_url()) + "   --extra-index-url=" +
          quoted_index(simple_index_url()) + "   " + quoted(wheel_path) + "[test]",
      "git config --global user.email '" + std::string(kTestRunnerEmail) + "'",
      "git config --global user.name \"Test Runner\"",
      "git config --global init.defaultBranch trunk",
      "if [ -d /src/tests ];then",
      "  mkdir -p /tmp/test",
      "  cd /tmp/test",
      "  cp -r /src/tests .",
      "fi",
      test_cmd,
      piece(teardown),
  });
}

std::vector<std::string> nuitka_flags(const std::string& package, const std::string& exename,
                                      bool lto, bool no_compress) {
  std::vector<std::string> flags = {
      "--python-flag=-m",
      "--mode=onefile",
      "--output-dir=build/",
      "--output-filename=../dist/" + exename,
      "--include-package-data=" + package,
  };
  if (lto) flags.push_back("--lto=yes");
  if (no_compress) flags.push_back("--onefile-no-compression");
  return flags;
}

std::string executable_build_script(const std::string& package, const std::string& exename,
                                    const std::vector<std::string>& flags,
                                    const std::optional<std::string>& setup,
                                    const std::optional<std::string>& teardown,
                                    const std::string& package_root) {
  const std::string executable = quoted("dist/" + exename);
  return lines({
      "",
      "cd /src",
      piece(setup),
      "mkdir -p build/ dist/",
      "python -m pip install   --upgrade   --root-user-action=ignore   --extra-index-url=" +
          quoted_index(extra_index_url()) + "   --editable   .",
      "NUITKA_RESOURCE_MODE=code mold -run python -m nuitka " + joined(flags, " ") + " " +
          package_path(package, package_root),
      kProjectOwner,
      give_to_owner(package_root),
      "# Workaround " + std::string(kWorkaroundIssueUrl),
      "if [[ \"$(patchelf --print-needed " + executable + ")\" == *\"libgcc_s.so.1\"* ]]; then",
      "  patchelf --remove-needed libgcc_s.so.1 " + executable,
      "fi",
      piece(teardown),
  });
}

}  // namespace tolve::container
