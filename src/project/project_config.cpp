/*
 * Implements ProjectConfig, a read-only view over one parsed pyproject.toml, and free lookup
 * helpers. Each property walks the parsed tree again on every call: find_table or find_subtable
 * step into tables and find_entry fetches a key, and the values found are copied out. find_table
 * fails with NotATable and a message naming the Python type, while find_subtable, text_list and
 * the typed properties fail with WrongValueType carrying the value. find_pyproject searches the
 * working directory and its parents for the file the default constructor reads.
 */
#include "project/project_config.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "pep/specifier.h"
#include "project/requirement_coverage.h"
#include "project/value_text.h"
#include "system/errors.h"
#include "system/file_text.h"
#include "toml/toml_reader.h"

namespace tolve {
namespace {

// Returned by minimum_python_version when requires-python is absent or names no lower bound.
constexpr const char* kDefaultPython = "3.11";

// The name of the Python type of the value, for messages.
std::string_view type_name(const TomlValue& value) {
  // Names each TOML type as Python's type() would show the parsed value; every remaining type,
  // such as the date-time kinds, falls to the default.
  switch (value.type()) {
    case toml::value_t::string:
      return "str";
    case toml::value_t::integer:
      return "int";
    case toml::value_t::floating:
      return "float";
    case toml::value_t::boolean:
      return "bool";
    case toml::value_t::array:
      return "list";
    case toml::value_t::table:
      return "dict";
    case toml::value_t::local_date:
      return "datetime.date";
    case toml::value_t::local_time:
      return "datetime.time";
    default:
      return "datetime.datetime";
  }
}

// The table a key of `outer` holds, or no table when the key is absent.
const TomlValue* find_table(const TomlValue& outer, const std::string& key) {
  const auto* value = find_entry(outer, key);
  // An absent key gives nullptr, a present non-table throws, so callers only test for null;
  // "project = 1" gives "'project' is a int, not a table".
  if (value && !value->is_table()) {
    throw NotATable(fmt::format("'{}' is a {}, not a table", key, type_name(*value)));
  }
  return value;
}

// A table under [tool] whose value is not a table is reported with that value.
const TomlValue* find_tool_table(const TomlValue& data, const std::string& key) {
  const auto* tool = find_table(data, "tool");
  // A `tool` that is no table fails with NotATable, while a named table under it that is no table
  // fails with WrongValueType through find_subtable.
  return tool ? find_subtable(*tool, key) : nullptr;
}

TomlValue tool_table_or_empty(const TomlValue& data, const std::string& key) {
  const auto* table = find_tool_table(data, key);
  // An absent table becomes an empty one, so tolve() and setuptools() always return a table.
  return table ? *table : TomlValue(TomlTable{});
}

std::optional<TomlValue> optional_copy(const TomlValue* value) {
  if (!value) return std::nullopt;
  return *value;
}

// Python's truth value of the value.
bool is_false(const TomlValue& value) {
  // false, 0, 0.0, "", [] and {} count as false; dates and times never do.
  switch (value.type()) {
    case toml::value_t::boolean:
      return !value.as_boolean();
    case toml::value_t::integer:
      return value.as_integer() == 0;
    case toml::value_t::floating:
      return value.as_floating() == 0.0;
    case toml::value_t::string:
      return value.as_string().str.empty();
    case toml::value_t::array:
      return value.as_array().empty();
    case toml::value_t::table:
      return value.as_table().empty();
    default:
      return false;
  }
}

std::optional<TomlValue> author_part(const TomlValue& entry, const std::string& key) {
  return optional_copy(find_entry(entry, key));
}

}  // namespace

WrongValueType::WrongValueType(const TomlValue& value)
    : AssertionFailed(value_text(value)), value(std::make_shared<const TomlValue>(value)) {}

ProjectConfig::ProjectConfig() : ProjectConfig(find_pyproject()) {}

ProjectConfig::ProjectConfig(const std::filesystem::path& file)
    : data_(parse_toml(read_file(file))) {}

ProjectConfig ProjectConfig::from_bytes(std::string_view bytes) {
  return ProjectConfig(parse_toml(bytes));
}

std::optional<TomlValue> ProjectConfig::project_value(const std::string& key) const {
  // [project] is checked before the key, so "project = 1" fails with NotATable for every [project]
  // property, even for keys never set.
  const auto* project = find_table(data_, "project");
  if (!project) return std::nullopt;
  return optional_copy(find_entry(*project, key));
}

std::optional<TomlValue> ProjectConfig::name() const { return project_value("name"); }

std::optional<TomlValue> ProjectConfig::description() const { return project_value("description"); }

std::optional<TomlValue> ProjectConfig::license() const { return project_value("license"); }

std::optional<std::vector<Author>> ProjectConfig::authors() const {
  auto authors = project_value("authors");
  if (!authors) return std::nullopt;
  // Only the array and its entries are checked; each author's name and email pass through at
  // whatever type they have, and a missing part stays std::nullopt.
  if (!authors->is_array()) {
    throw NotATable(fmt::format("'authors' is a {}, not an array of tables", type_name(*authors)));
  }
  std::vector<Author> result;
  for (const auto& entry : authors->as_array()) {
    if (!entry.is_table()) {
      throw NotATable(fmt::format("an entry of 'authors' is a {}, not a table", type_name(entry)));
    }
    result.push_back({author_part(entry, "name"), author_part(entry, "email")});
  }
  return result;
}

std::optional<std::string> ProjectConfig::version() const {
  const auto* project = find_table(data_, "project");
  if (!project) return std::nullopt;
  const auto* version = find_entry(*project, "version");
  // No [project] at all gives std::nullopt, but a [project] table without version is an error.
  if (!version) throw MissingKey("version");
  if (!version->is_string()) throw WrongValueType(*version);
  return version->as_string().str;
}

TomlValue ProjectConfig::tolve() const { return tool_table_or_empty(data_, "tolve"); }

TomlValue ProjectConfig::setuptools() const { return tool_table_or_empty(data_, "setuptools"); }

std::optional<TomlValue> ProjectConfig::extras() const {
  return project_value("optional-dependencies");
}

TomlValue ProjectConfig::build_system_requires() const {
  const auto* build_system = find_table(data_, "build-system");
  const auto* requirements = build_system ? find_entry(*build_system, "requires") : nullptr;
  // An absent or falsy requires gives an empty array; any other value, even one that is no array,
  // is returned as it stands.
  if (!requirements || is_false(*requirements)) return TomlArray{};
  return *requirements;
}

std::optional<TomlValue> ProjectConfig::build_backend() const {
  const auto* build_system = find_table(data_, "build-system");
  if (!build_system) return std::nullopt;
  return optional_copy(find_entry(*build_system, "build-backend"));
}

std::optional<TomlValue> ProjectConfig::pyright_exclude() const {
  const auto* pyright = find_tool_table(data_, "pyright");
  if (!pyright) return std::nullopt;
  return optional_copy(find_entry(*pyright, "exclude"));
}

std::optional<TomlValue> ProjectConfig::ruff_exclude() const {
  const auto* ruff = find_tool_table(data_, "ruff");
  if (!ruff) return std::nullopt;
  return optional_copy(find_entry(*ruff, "exclude"));
}

std::optional<TomlValue> ProjectConfig::requires_python() const {
  const auto* project = find_entry(data_, "project");
  if (!project) return std::nullopt;
  // Looks [project] up directly, so a non-table fails with WrongValueType carrying it, not with
  // find_table's NotATable.
  if (!project->is_table()) throw WrongValueType(*project);
  return optional_copy(find_entry(*project, "requires-python"));
}

std::string ProjectConfig::minimum_python_version() const {
  auto requires_python = this->requires_python();
  if (!requires_python) return kDefaultPython;
  // Only a text can be a specifier set.
  if (!requires_python->is_string()) throw WrongValueType(*requires_python);
  // A set with no ">=" or "==" clause, such as "<4", gives no minimum and so the default;
  // ">=3.10,<4" gives "3.10".
  auto minimum = get_min_version(pep::SpecifierSet::parse(requires_python->as_string().str));
  return minimum.value_or(kDefaultPython);
}

std::filesystem::path find_pyproject() {
  std::error_code error;
  auto directory = std::filesystem::current_path(error);
  if (error) throw OsError(error.value(), ".");
  std::vector<std::filesystem::path> candidates{directory};
  // Collects the directory and each parent up to the filesystem root, nearest first:
  // has_relative_path turns false at the root, so "/a/b" gives "/a/b", "/a", "/".
  while (directory.has_relative_path()) {
    directory = directory.parent_path();
    candidates.push_back(directory);
  }
  for (const auto& candidate : candidates) {
    auto path = candidate / "pyproject.toml";
    // Follows symbolic links, so a dangling one does not count.
    if (std::filesystem::exists(path, error)) return path;
  }
  throw FileNotFound("pyproject.toml not found");
}

const TomlValue* find_subtable(const TomlValue& outer, const std::string& key) {
  const auto* value = find_entry(outer, key);
  if (value && !value->is_table()) throw WrongValueType(*value);
  return value;
}

std::vector<std::string> text_list(const TomlValue& value) {
  if (!value.is_array()) throw WrongValueType(value);
  std::vector<std::string> texts;
  for (const TomlValue& entry : value.as_array()) {
    if (!entry.is_string()) throw WrongValueType(entry);
    texts.push_back(entry.as_string().str);
  }
  return texts;
}

std::vector<std::string> extra_names(const ProjectConfig& config) {
  std::vector<std::string> names;
  auto extras = config.extras();
  if (!extras) return names;
  if (!extras->is_table()) throw NotATable("project.optional-dependencies");
  for (const auto& [name, _] : extras->as_table()) names.push_back(name);
  return names;
}

}  // namespace tolve
