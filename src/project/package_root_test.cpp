/*
 * Checks package_root on pyproject texts: one table maps documents to the expected root, covering
 * package-dir, packages.find where, normalisation and the "." fallback, and another lists
 * documents whose values have the wrong type and must raise WrongValueType.
 */
#include "project/package_root.h"

#include <gtest/gtest.h>

namespace tolve {
namespace {

std::string root_of(std::string_view pyproject) {
  // The document is parsed from memory, so no file is read.
  return package_root(ProjectConfig::from_bytes(pyproject));
}

TEST(PackageRoot, FollowsSetuptoolsMapping) {
  // Each pair is a pyproject document and the root expected for it; the empty document has no
  // [tool.setuptools] at all and gives ".".
  const std::pair<std::string_view, std::string> cases[] = {
      {"", "."},
      {"[tool.setuptools.packages.find]\ninclude = [\"demo\"]\n", "."},
      {"[tool.setuptools.packages.find]\nwhere = [\"src\"]\n", "src"},
      {"[tool.setuptools.packages.find]\nwhere = [\"./lib/python/\"]\n", "lib/python"},
      {"[tool.setuptools.packages.find]\nwhere = [\".\"]\n", "."},
      {"[tool.setuptools.packages.find]\nwhere = [\"\"]\n", "."},
      // Each package is mapped on its own; the egg-info stays at the top.
      {"[tool.setuptools.packages.find]\nwhere = [\"src\", \"lib\"]\n", "."},
      {"[tool.setuptools.packages.find]\nwhere = []\n", "."},
      {"[tool.setuptools]\npackage-dir = {\"\" = \"src\"}\n", "src"},
      {"[tool.setuptools]\npackage-dir = {demo = \"lib\"}\n", "."},
      // An explicit mapping of the root wins over what find searches.
      {"[tool.setuptools]\npackage-dir = {\"\" = \"code\"}\n"
       "[tool.setuptools.packages.find]\nwhere = [\"src\"]\n",
       "code"},
      {"[tool.setuptools]\npackages = [\"demo\"]\n", "."},
      {"[tool.setuptools.packages.find]\nwhere = [\"my src\"]\n", "my src"},
  };
  for (const auto& [pyproject, root] : cases) EXPECT_EQ(root_of(pyproject), root) << pyproject;
}

TEST(PackageRoot, RefusesValuesOfTheWrongType) {
  // Each document puts a value of the wrong type at a different step of the lookup path, from the
  // setuptools table itself down to an entry of where.
  for (std::string_view pyproject : {
           "[tool]\nsetuptools = 1\n",
           "[tool.setuptools]\npackage-dir = \"src\"\n",
           "[tool.setuptools]\npackage-dir = {\"\" = 1}\n",
           "[tool.setuptools.packages]\nfind = true\n",
           "[tool.setuptools.packages.find]\nwhere = \"src\"\n",
           "[tool.setuptools.packages.find]\nwhere = [1]\n",
       }) {
    EXPECT_THROW(root_of(pyproject), WrongValueType) << pyproject;
  }
}

}  // namespace
}  // namespace tolve
