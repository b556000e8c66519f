// `tolve init`: the skeleton of a new project, never replacing what exists.
#include <cerrno>
#include <filesystem>

#include "cli/commands.h"
#include "cli/prompt.h"
#include "project/template.h"
#include "system/console.h"
#include "system/errors.h"
#include "system/file_text.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

// Symbolic links followed: a dangling link does not count as existing.
bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// Fails as a Python user expects: FileNotFoundError for an empty path,
// FileExistsError for something other than a directory in the way.
void make_directories(const fs::path& path) {
  if (path.empty()) throw OsError(ENOENT, path);
  std::error_code error;
  if (fs::exists(path, error) && !fs::is_directory(path, error)) throw OsError(EEXIST, path);
  fs::create_directories(path, error);
  if (error) throw OsError(error.value(), path);
}

struct InitValues {
  std::string name, description, author_name, author_email, license_spdx;
};

// The files are UTF-8 text, so a value holding bytes that are no UTF-8 is
// refused before anything is created, rather than half way through.
void check_encodable(const InitValues& values) {
  for (const auto* value : {&values.name, &values.description, &values.author_name,
                            &values.author_email, &values.license_spdx}) {
    check_utf8_encodable(*value);
  }
}

// All five are asked for before any is checked, so a person at the terminal
// is prompted for each in turn.
std::optional<InitValues> get_values(const Args& args) {
  auto name = get_arg(args.name, "Project name: ");
  auto description = get_arg(args.description, "Description: ");
  auto author_name = get_arg(args.author_name, "Author name: ");
  auto author_email = get_arg(args.author_email, "Author email: ");
  auto license_spdx = get_arg(args.license, "License spdx identifier: ");
  if (!name || !description || !author_name || !author_email || !license_spdx) return std::nullopt;
  return InitValues{*name, *description, *author_name, *author_email, *license_spdx};
}

}  // namespace

int cmd_init(const Args& args, const Parser& parser) {
  const auto values = get_values(args);
  if (!values) {
    console::out(parser.usage());
    return 1;
  }
  check_encodable(*values);
  const Package& package = parser.package();
  if (!entry_exists("pyproject.toml")) {
    const auto text = read_template(package, "pyproject.toml.tpl");
    create_file("pyproject.toml", [&] {
      return render_template(text, {{"name", values->name},
                                    {"description", values->description},
                                    {"author_name", values->author_name},
                                    {"author_email", values->author_email},
                                    {"license_spdx", values->license_spdx},
                                    {"python_version", ">=3.11"}});
    });
  }
  const fs::path package_dir = values->name;
  make_directories(package_dir);
  if (!entry_exists(package_dir / "__init__.py"))
    create_file(package_dir / "__init__.py", [] { return ""; });
  const fs::path workflows = fs::path(".github") / "workflows";
  make_directories(workflows);
  if (!entry_exists(workflows / "build.yml")) {
    const auto text = read_template(package, "build.yml.tpl");
    create_file(workflows / "build.yml", [&] {
      return render_template(text, {{"project_name", values->name}});
    });
  }
  return 0;
}

}  // namespace tolve
