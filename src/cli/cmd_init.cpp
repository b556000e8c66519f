// `tolve init`: the skeleton of a new project, never replacing what exists.
// A run makes all of it or nothing: what can be checked is checked before
// anything is made, and a step that still fails takes away what the run made.
#include <filesystem>
#include <optional>

#include "cli/commands.h"
#include "cli/new_project.h"
#include "cli/prompt.h"
#include "project/template.h"
#include "system/console.h"
#include "system/created_entries.h"
#include "system/file_tree.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

bool is_missing(const std::optional<std::string>& value) { return !value || value->empty(); }

// All five are asked for before any is checked, so a person at the terminal
// is prompted for each in turn. An empty answer is as good as none: it
// would make a project without a name, or one with holes in its metadata.
std::optional<NewProject> get_values(const Args& args) {
  auto name = get_arg(args.name, "Project name: ");
  auto description = get_arg(args.description, "Description: ");
  auto author_name = get_arg(args.author_name, "Author name: ");
  auto author_email = get_arg(args.author_email, "Author email: ");
  auto license_spdx = get_arg(args.license, "License spdx identifier: ");
  for (const auto* value : {&name, &description, &author_name, &author_email, &license_spdx}) {
    if (is_missing(*value)) return std::nullopt;
  }
  return NewProject{*name, *description, *author_name, *author_email, *license_spdx};
}

const fs::path kWorkflows = fs::path(".github") / "workflows";

// The texts of the files to make, none for one that exists already.
struct Skeleton {
  fs::path package_dir;
  std::optional<std::string> project_file, workflow_file;
};

// Every check that needs nothing made is done here, before anything is.
Skeleton plan_skeleton(const NewProject& project, const Package& package) {
  check_new_project(project);
  Skeleton skeleton{project.name, std::nullopt, std::nullopt};
  check_directory_room(skeleton.package_dir);
  check_directory_room(kWorkflows);
  if (!files::exists("pyproject.toml")) {
    skeleton.project_file =
        render_project_file(read_template(package, "pyproject.toml.tpl"), project);
  }
  if (!files::exists(kWorkflows / "build.yml")) {
    skeleton.workflow_file = render_template(read_template(package, "build.yml.tpl"),
                                             {{"project_name", project.name}});
  }
  return skeleton;
}

void make_skeleton(const Skeleton& skeleton) {
  CreatedEntries created;
  if (skeleton.project_file) created.create_file("pyproject.toml", *skeleton.project_file);
  created.make_directories(skeleton.package_dir);
  if (!files::exists(skeleton.package_dir / "__init__.py"))
    created.create_file(skeleton.package_dir / "__init__.py", "");
  created.make_directories(kWorkflows);
  if (skeleton.workflow_file)
    created.create_file(kWorkflows / "build.yml", *skeleton.workflow_file);
  created.keep();
}

}  // namespace

int cmd_init(const Args& args, const Parser& parser) {
  const auto values = get_values(args);
  if (!values) {
    console::out(parser.usage());
    return 1;
  }
  make_skeleton(plan_skeleton(*values, parser.package()));
  return 0;
}

}  // namespace tolve
