/*
 * Checks a project's configuration by rendering the package's pyproject template with values taken
 * from the project itself, then reading the result back as the expected configuration. diff drives
 * the steps in order. It parses the project file, records missing required values and the first
 * author, and renders and parses the template. It then hands both configurations to the
 * requirement, tool-setting and optional workflow checks. Every check reports through one Findings
 * object, which prints each problem as it is found and keeps the count that diff returns. A
 * project file or rendered template that does not parse ends the run at once with the findings so
 * far.
 */
#include "project/config_check.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project_config.h"
#include "project/requirement_coverage.h"
#include "project/template.h"
#include "project/value_text.h"
#include "system/console.h"
#include "system/errors.h"
#include "system/file_text.h"
#include "system/terminal_view.h"
#include "text/text_lines.h"
#include "text/unified_diff.h"

namespace tolve {
namespace {

// Relative to the working directory. It is also the left label of the workflow diff, with ".tpl"
// appended for the right one.
constexpr std::string_view kWorkflow = ".github/workflows/build.yml";

// The findings of one check: each is written to standard error when found,
// and counted.
class Findings {
 public:
  // `colour` only forces colour on; when it is false, whether standard error is a terminal
  // decides.
  explicit Findings(bool colour) : colour_(colour) {}

  int count() const { return failed_; }

  // Each call prints one line and adds one to the count. The colour is reset after every line so
  // that later output is not left red.
  void error(std::string_view msg) {
    TerminalView view = colour_view();
    view.set_colour(Colour::red);
    console::err("ERROR: " + std::string(msg) + "\n");
    view.reset_colour();
    ++failed_;
  }

  // A finding when `expected` has an entry that `actual` lacks; entries
  // only the project has, order and repetitions do not count.
  void diff_list(std::string_view name, const std::optional<TomlValue>& expected,
                 const std::optional<TomlValue>& actual) {
    // For example, expected ["a", "b"] against actual ["b", "c", "a"] gives no finding. Expected
    // ["a"] against no value gives "expected ['a'], got None".
    std::vector<TomlValue> actual_entries = entries(actual);
    for (const TomlValue& entry : entries(expected)) {
      if (std::find(actual_entries.begin(), actual_entries.end(), entry) == actual_entries.end()) {
        error(std::string(name) + " expected " + value_text(expected) + ", got " +
              value_text(actual));
        // At most one finding per list, however many entries are missing.
        return;
      }
    }
  }

  // Writes the unified diff of the workflow; any difference is one finding.
  void workflow_diff(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      TerminalView view = colour_view();
      if (line.starts_with('-')) {
        view.set_colour(Colour::red);
      } else if (line.starts_with('+')) {
        view.set_colour(Colour::green);
      }
      console::err(line + "\n");
      view.reset_colour();
    }
    // The whole diff, however many lines long, counts as a single finding.
    if (!lines.empty()) ++failed_;
  }

 private:
  // Standard error in colour when asked to, or when it is a terminal; asked
  // anew at each write, as it may be redirected meanwhile.
  TerminalView colour_view() const {
    return TerminalView(console::err, colour_ || console::stderr_is_terminal());
  }

  // A lone value counts as a one-entry list, so expected "x" is covered by actual ["x", "y"].
  static std::vector<TomlValue> entries(const std::optional<TomlValue>& list) {
    if (!list) return {};
    if (list->is_array()) return list->as_array();
    return {*list};
  }

  bool colour_;
  int failed_ = 0;
};

bool is_empty_text(const TomlValue& value) {
  return value.is_string() && value.as_string().str.empty();
}

// The value's text form, or `fallback` for no value or an empty text.
std::string text_or(const std::optional<TomlValue>& value, std::string_view fallback) {
  // An empty text is treated like no value: name = "" renders as "x", just as a missing name does.
  if (!value || is_empty_text(*value)) return std::string(fallback);
  return value_text(value);
}

// Whether a value of the tool's own table says something: not an empty text,
// list or table, not false and not zero.
bool is_set(const TomlValue& value) {
  // Types not listed here, such as dates, always count as set.
  switch (value.type()) {
    case toml::value_t::string:
      return !value.as_string().str.empty();
    case toml::value_t::array:
      return !value.as_array().empty();
    case toml::value_t::table:
      return !value.as_table().empty();
    case toml::value_t::boolean:
      return value.as_boolean();
    case toml::value_t::integer:
      return value.as_integer() != 0;
    case toml::value_t::floating:
      return value.as_floating() != 0;
    default:
      return true;
  }
}

// The pointer points into the table held by `table`, so it is valid only while that optional
// lives. Callers keep the optional in a local for as long as they use the pointer.
const TomlValue* table_entry(const std::optional<TomlValue>& table, const std::string& key) {
  if (!table || !table->is_table()) return nullptr;
  const TomlTable& entries = table->as_table();
  auto found = entries.find(key);
  return found == entries.end() ? nullptr : &found->second;
}

// Whether [tool.tolve] lists test commands of the project's own.
bool has_test_commands(const ProjectConfig& project) {
  // Kept in a local so that `commands` does not outlive the table it points into.
  const std::optional<TomlValue> tolve = project.tolve();
  const TomlValue* commands = table_entry(tolve, "test");
  return commands && is_set(*commands);
}

// The order of these calls fixes the order of the messages. The key is written "requires_python"
// in the message, not as it appears in the file.
void check_required_values(const ProjectConfig& project, Findings& findings) {
  auto missing = [&findings](std::string_view key) {
    findings.error("'pyproject.toml' does not specify a '" + std::string(key) + "' value.");
  };
  if (!project.name()) missing("name");
  if (!project.license()) missing("license");
  if (!project.requires_python()) missing("requires_python");
}

// The first author's name and e-mail address, each possibly no value.
Author first_author(const ProjectConfig& project, Findings& findings) {
  // A missing list and an empty list give the same finding. The empty Author then makes every
  // author field fall back to "x".
  auto authors = project.authors();
  if (!authors || authors->empty()) {
    findings.error("'pyproject.toml' does not specify a 'authors' value.");
    return {};
  }
  return authors->front();
}

// The licence alone has no fallback. A missing licence renders as "None", and a table renders in
// its dictionary text form.
TemplateValues pyproject_values(const ProjectConfig& project, const Author& author) {
  return {
      {"name", text_or(project.name(), "x")},
      {"description", text_or(project.description(), "x")},
      {"author_name", text_or(author.name, "x")},
      {"author_email", text_or(author.email, "x")},
      {"license_spdx", value_text(project.license())},
      {"python_version", text_or(project.requires_python(), "3")},
  };
}

// Frames the rendered text between two rules, so the exact text that failed to parse can be seen.
void show_invalid_template(const std::string& template_text) {
  const std::string rule(38, '=');
  console::err(rule + "\n");
  console::err(template_text + "\n");
  console::err(rule + "\n");
}

// The test extra and the build requirements, judged against the project's
// own Python versions; without those nothing is judged.
void check_requirements(const ProjectConfig& expected, const ProjectConfig& project,
                        Findings& findings) {
  // Without requires-python there is no finding here at all, not even for a missing test extra.
  if (!project.requires_python()) return;
  const std::string requires_python = value_text(project.requires_python());
  const auto extras = project.extras();
  const TomlValue* test_extra = table_entry(extras, "test");
  // The pytest check is skipped when [tool.tolve] gives test commands of the project's own. A
  // non-empty result means the test extra does not cover pytest for these Python versions.
  if (!test_extra) {
    findings.error("'test' optional dependency group is missing.");
  } else if (!has_test_commands(project) &&
             !requirements_not_satisfied_by({"pytest"}, text_list(*test_extra), requires_python)
                  .empty()) {
    findings.error("pytest is not installed in the 'test' extras group.");
  }
  // Each expected build requirement that the project's own requirements do not cover is named in
  // one joined finding.
  auto missing =
      requirements_not_satisfied_by(text_list(expected.build_system_requires()),
                                    text_list(project.build_system_requires()), requires_python);
  if (!missing.empty()) {
    findings.error(
        fmt::format("build-system.requires: missing coverage for {}", fmt::join(missing, ", ")));
  }
}

void check_tool_settings(const ProjectConfig& expected, const ProjectConfig& project,
                         Findings& findings) {
  // Compared exactly. Two missing backends are equal, so a template without one checks nothing.
  if (expected.build_backend() != project.build_backend()) {
    findings.error("build-system.build-backend: expected " + value_text(expected.build_backend()) +
                   ", got " + value_text(project.build_backend()));
  }
  findings.diff_list("tool.pyright.exclude", expected.pyright_exclude(), project.pyright_exclude());
  findings.diff_list("tool.ruff.exclude", expected.ruff_exclude(), project.ruff_exclude());
}

void compare_workflow(const Package& package, const ProjectConfig& project, Findings& findings) {
  std::error_code error;
  // The error_code overload makes a failed lookup count as a missing file instead of throwing.
  if (!std::filesystem::exists(kWorkflow, error)) {
    findings.error(std::string(kWorkflow) + " is missing");
    return;
  }
  std::string workflow_template = read_template(package, "build.yml.tpl");
  // Reading is not guarded: an unreadable or non-UTF-8 workflow file ends diff with an exception
  // rather than a finding.
  std::string text = read_utf8_file(kWorkflow);
  std::string rendered =
      render_template(workflow_template, {{"project_name", text_or(project.name(), "x")}});
  // The file is the old side and the rendered template the new one. So "-" lines are in the
  // project's file only, and "+" lines are in the template only.
  findings.workflow_diff(unified_diff(split_lines(text), split_lines(rendered), kWorkflow,
                                      std::string(kWorkflow) + ".tpl"));
}

}  // namespace

int diff(const Package& package, bool workflow, bool colour) {
  const std::string pyproject_template = read_template(package, "pyproject.toml.tpl");
  Findings findings(colour);
  std::optional<ProjectConfig> project;
  try {
    // The project file is parsed here. A decode error is the sole finding and nothing else is
    // checked.
    project.emplace();
  } catch (const TomlDecodeError&) {
    findings.error("pyproject.toml is invalid");
    return findings.count();
  }
  check_required_values(*project, findings);
  // Runs after the required-value checks, so the authors message follows the other missing-value
  // messages.
  const Author author = first_author(*project, findings);
  const std::string template_text =
      render_template(pyproject_template, pyproject_values(*project, author));
  std::optional<ProjectConfig> expected;
  try {
    // The rendered text can itself fail to parse, for example when a project value breaks the
    // template's TOML quoting.
    expected = ProjectConfig::from_bytes(template_text);
  } catch (const TomlDecodeError&) {
    findings.error("Generated invalid pyproject.toml");
    show_invalid_template(template_text);
    return findings.count();
  }
  check_requirements(*expected, *project, findings);
  check_tool_settings(*expected, *project, findings);
  // The workflow is compared only on request, and only after every pyproject check has reported.
  if (workflow) compare_workflow(package, *project, findings);
  return findings.count();
}

}  // namespace tolve
