/*
 * Defines ProjectConfig's members and find_pyproject. The default constructor throws RuntimeError,
 * and the path constructor and `from_bytes` both go through it, so every way of building a
 * ProjectConfig throws. The accessors return empty optionals, an empty table or array, or "3.11"
 * as the minimum Python version. find_pyproject throws RuntimeError as well.
 */
#include "project_config.h"

#include "errors.h"

namespace tolve {

// Not built yet: every entry point fails loudly.
ProjectConfig::ProjectConfig() { throw RuntimeError("ProjectConfig is not built yet"); }
// Delegating to the default constructor raises the same RuntimeError.
ProjectConfig::ProjectConfig(const std::filesystem::path&) : ProjectConfig() {}
// Building through the default constructor makes this throw too.
ProjectConfig ProjectConfig::from_bytes(std::string_view) { return ProjectConfig(); }
std::optional<TomlValue> ProjectConfig::name() const { return {}; }
std::optional<TomlValue> ProjectConfig::description() const { return {}; }
std::optional<TomlValue> ProjectConfig::license() const { return {}; }
std::optional<std::vector<Author>> ProjectConfig::authors() const { return {}; }
std::optional<std::string> ProjectConfig::version() const { return {}; }
TomlValue ProjectConfig::tolve() const { return TomlTable{}; }
std::optional<TomlValue> ProjectConfig::extras() const { return {}; }
TomlValue ProjectConfig::build_system_requires() const { return TomlArray{}; }
std::optional<TomlValue> ProjectConfig::build_backend() const { return {}; }
std::optional<TomlValue> ProjectConfig::pyright_exclude() const { return {}; }
std::optional<TomlValue> ProjectConfig::ruff_exclude() const { return {}; }
std::optional<TomlValue> ProjectConfig::requires_python() const { return {}; }
std::string ProjectConfig::minimum_python_version() const { return "3.11"; }
std::filesystem::path find_pyproject() { throw RuntimeError("find_pyproject is not built yet"); }

}  // namespace tolve
