// The check of a project against the tool's own templates, the body of
// `tolve config-diff`.
#pragma once

#include "project/package.h"

namespace tolve {

// Compares the project's pyproject.toml with pyproject.toml.tpl of `package`,
// rendered with the project's values, and with `workflow` also
// .github/workflows/build.yml with build.yml.tpl. Writes each finding to
// standard error as an "ERROR: " line, or the workflow's differences as a
// unified diff, in colour when `colour` is set or standard error is a
// terminal. Returns the number of findings.
int diff(const Package& package, bool workflow, bool colour);

}  // namespace tolve
