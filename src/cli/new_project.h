// The values of a new project, checked before anything of it is made.
#pragma once

#include <string>
#include <string_view>

namespace tolve {

struct NewProject {
  std::string name, description, author_name, author_email, license_spdx;
};

// Refuses values that cannot make a project as given: UnicodeEncodeError
// for bytes that are no UTF-8, in whichever value; then ValueError for a
// name that is no project name, as it names a directory and the package.
void check_new_project(const NewProject& project);

// The new project's pyproject.toml: `template_text` rendered with its values.
// Throws ValueError naming the first value that would not read back from
// that document as given (a quote or backslash in it changes the TOML), with
// the TOML reader's message when the document does not read at all.
std::string render_project_file(std::string_view template_text, const NewProject& project);

}  // namespace tolve
