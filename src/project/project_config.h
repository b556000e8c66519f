// The read-only model of one pyproject.toml document.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/errors.h"
#include "toml/toml_value.h"

namespace tolve {

// A value of the project file has the wrong type. It carries the value
// itself; what() is the value's text form.
struct WrongValueType : AssertionFailed {
  explicit WrongValueType(const TomlValue& value);
  std::shared_ptr<const TomlValue> value;
};

struct Author {
  std::optional<TomlValue> name;
  std::optional<TomlValue> email;
};

class ProjectConfig {
 public:
  // The pyproject.toml found from the working directory upwards.
  ProjectConfig();
  // A file path, read whole and closed before the constructor returns.
  explicit ProjectConfig(const std::filesystem::path& file);
  // Bytes held in memory.
  static ProjectConfig from_bytes(std::string_view bytes);

  // Properties: each looks its value up in the document on every call;
  // std::nullopt is "no value". Values of another TOML type than the
  // declared one pass through unchecked, as the document holds them.
  std::optional<TomlValue> name() const;
  std::optional<TomlValue> description() const;
  std::optional<TomlValue> license() const;
  std::optional<std::vector<Author>> authors() const;
  std::optional<std::string> version() const;
  TomlValue tolve() const;                  // always a table
  TomlValue setuptools() const;             // always a table
  std::optional<TomlValue> extras() const;  // a table of extra name to requirement texts
  TomlValue build_system_requires() const;  // always an array
  std::optional<TomlValue> build_backend() const;
  std::optional<TomlValue> pyright_exclude() const;
  std::optional<TomlValue> ruff_exclude() const;
  std::optional<TomlValue> requires_python() const;
  std::string minimum_python_version() const;

  const TomlValue& data() const { return data_; }

 private:
  explicit ProjectConfig(TomlValue data) : data_(std::move(data)) {}
  // The value of a key of [project]; NotATable when `project` is no table.
  std::optional<TomlValue> project_value(const std::string& key) const;
  TomlValue data_;
};

// The table that `key` of the table `outer` holds; none when the key is
// absent, WrongValueType carrying the value when it is no table.
const TomlValue* find_subtable(const TomlValue& outer, const std::string& key);

// The texts of an array of texts; anything else (the array itself or one of
// its entries) fails with WrongValueType carrying that value.
std::vector<std::string> text_list(const TomlValue& value);

// The names of [project.optional-dependencies] in the order of the file; none
// without the table, NotATable when it is no table.
std::vector<std::string> extra_names(const ProjectConfig& config);

// The path of the project file: pyproject.toml in the working directory or
// the nearest of its parents. Throws FileNotFound.
std::filesystem::path find_pyproject();

}  // namespace tolve
