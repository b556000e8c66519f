/*
 * Finds a setuptools project's package root from [tool.setuptools]: the "" key of package-dir is
 * tried first, then a single packages.find where entry, and the result is normalised, with "."
 * when neither gives one; find_subtable and text_list raise WrongValueType on values of the wrong
 * type.
 */
#include "project/package_root.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace tolve {
namespace {

// "./src/" and "src" name the same directory; "", "." and "./" the top.
std::string normal_directory(const std::string& text) {
  // "./lib/python/" normalises to "lib/python/" and loses its slash below, giving "lib/python"; ""
  // stays empty and becomes "."; a lone "/" is kept.
  std::string normal = std::filesystem::path(text).lexically_normal().generic_string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? "." : normal;
}

std::optional<std::string> root_of_package_dir(const TomlValue& setuptools) {
  const auto* package_dir = find_subtable(setuptools, "package-dir");
  const auto* root = package_dir ? find_entry(*package_dir, "") : nullptr;
  if (!root) return std::nullopt;
  if (!root->is_string()) throw WrongValueType(*root);
  return root->as_string().str;
}

// `packages` may also be the list of the packages themselves, which finds
// nothing.
std::optional<std::string> root_of_find(const TomlValue& setuptools) {
  const auto* packages = find_entry(setuptools, "packages");
  if (!packages || !packages->is_table()) return std::nullopt;
  const auto* find_options = find_subtable(*packages, "find");
  const auto* where = find_options ? find_entry(*find_options, "where") : nullptr;
  if (!where) return std::nullopt;
  std::vector<std::string> directories = text_list(*where);
  // An empty where list gives no root, as several directories do, so package_root falls back to
  // ".".
  if (directories.size() != 1) return std::nullopt;
  return directories.front();
}

}  // namespace

std::string package_root(const ProjectConfig& config) {
  const TomlValue setuptools = config.setuptools();
  auto root = root_of_package_dir(setuptools);
  if (!root) root = root_of_find(setuptools);
  return normal_directory(root.value_or("."));
}

}  // namespace tolve
