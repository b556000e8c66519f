/*
 * Checks and renders a new project's pyproject.toml. A shared field table ties each value to its
 * NewProject member, its template placeholder and its key path. render_project_file fills the
 * template, parses the result and checks that each value reads back unchanged. On failure it
 * renders each value alone among plain placeholders, to name the first one at fault.
 */
#include "cli/new_project.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "pep/requirement.h"
#include "project/template.h"
#include "project/value_text.h"
#include "system/errors.h"
#include "system/file_text.h"
#include "toml/toml_reader.h"

namespace tolve {
namespace {

// A value of the new project and where the project file holds it: a key
// path, on which an array stands for its first entry (the first author).
struct Field {
  std::string_view label;
  std::string_view placeholder;
  // Pointer to the NewProject member that holds this field's value, read as project.*member.
  std::string NewProject::*member;
  std::vector<std::string> keys;
};

const std::vector<Field>& fields() {
  static const std::vector<Field> all = {
      {"Project name", "name", &NewProject::name, {"project", "name"}},
      {"Description", "description", &NewProject::description, {"project", "description"}},
      {"Author name", "author_name", &NewProject::author_name, {"project", "authors", "name"}},
      {"Author email", "author_email", &NewProject::author_email,
       {"project", "authors", "email"}},
      {"License", "license_spdx", &NewProject::license_spdx, {"project", "license"}},
  };
  return all;
}

TemplateValues template_values(const NewProject& project) {
  TemplateValues values;
  for (const Field& field : fields())
    values.emplace_back(field.placeholder, project.*field.member);
  // Not a NewProject value, so it is added after the fields as a fixed requirement.
  values.emplace_back("python_version", ">=3.11");
  return values;
}

const TomlValue* value_at(const TomlValue& document, const std::vector<std::string>& keys) {
  const TomlValue* value = &document;
  for (const std::string& key : keys) {
    // An array stands for its first entry; an empty array is not stepped into, then fails the
    // table test and gives null.
    if (value->is_array() && !value->as_array().empty()) value = &value->as_array().front();
    if (!value->is_table()) return nullptr;
    const auto found = value->as_table().find(key);
    if (found == value->as_table().end()) return nullptr;
    value = &found->second;
  }
  return value;
}

// Whether the document holds `value` as text where `field` is to be.
bool reads_back(const TomlValue& document, const Field& field, const std::string& value) {
  const TomlValue* read = value_at(document, field.keys);
  return read && read->is_string() && read->as_string().str == value;
}

std::optional<TomlValue> read_toml(const std::string& text, std::string& error) {
  try {
    return parse_toml(text);
  } catch (const TomlDecodeError& e) {
    error = e.what();
    return std::nullopt;
  }
}

// Throws ValueError naming `field`'s value when, with the other values
// plain words, the project file fails with it alone.
void check_value_alone(std::string_view template_text, const Field& field,
                       const NewProject& project) {
  // Every value is the plain word x, in member order name, description, author_name, author_email,
  // license_spdx, so only the field under test can break the document.
  NewProject alone{"x", "x", "x", "x", "x"};
  // Copies the tested value into the plain project and binds value to that copy.
  const std::string& value = alone.*field.member = project.*field.member;
  std::string error;
  const auto document = read_toml(render_template(template_text, template_values(alone)), error);
  const std::string named = std::string(field.label) + " " + quoted_text(value);
  if (!document) throw ValueError(named + " makes pyproject.toml invalid TOML: " + error);
  if (!reads_back(*document, field, value)) {
    const TomlValue* read = value_at(*document, field.keys);
    throw ValueError(named + " would read back from pyproject.toml as " +
                     (read ? value_repr(*read) : "nothing"));
  }
}

}  // namespace

void check_new_project(const NewProject& project) {
  // Each value is checked for UTF-8 in field order before the name rule, so an encoding error is
  // raised ahead of a bad name.
  for (const Field& field : fields()) check_utf8_encodable(project.*field.member);
  if (!pep::is_valid_name(project.name)) {
    throw ValueError("Invalid project name " + quoted_text(project.name) +
                     ": use ASCII letters and digits, with '.', '_' and '-' only between them");
  }
}

std::string render_project_file(std::string_view template_text, const NewProject& project) {
  std::string text = render_template(template_text, template_values(project));
  std::string error;
  const auto document = read_toml(text, error);
  const auto& all = fields();
  if (document && std::all_of(all.begin(), all.end(), [&](const Field& field) {
        return reads_back(*document, field, project.*field.member);
      })) {
    return text;
  }
  // Which value is at fault shows when each is tried alone.
  for (const Field& field : all) check_value_alone(template_text, field, project);
  // Reached when every value passes alone, so only their combination fails; the reader's message
  // is appended when the whole document did not parse.
  throw ValueError("The values together do not make a pyproject.toml that reads back" +
                   (document ? std::string() : ": " + error));
}

}  // namespace tolve
