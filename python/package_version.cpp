// The package's __version__: the version of the installed distribution
// `tolve`, found in C++ by importlib.metadata's own rules, which saves the
// hundred modules that importing importlib.metadata loads.
#include "modules.h"
#include "project/installed_version.h"

namespace tolve::binding {
namespace {

// importlib.metadata asks every finder on sys.meta_path that offers
// find_distributions; the scan stands in for the standard path finder alone.
bool only_path_finder_finds_distributions() {
  py::object path_finder = py::module_::import("_frozen_importlib_external").attr("PathFinder");
  int finders = 0;
  for (py::handle finder : py::module_::import("sys").attr("meta_path")) {
    py::object offer = py::getattr(finder, "find_distributions", py::none());
    int offered = PyObject_IsTrue(offer.ptr());
    if (offered < 0) throw py::error_already_set();
    if (!offered) continue;
    if (!finder.is(path_finder)) return false;
    ++finders;
  }
  return finders == 1;
}

// sys.path as the bytes of its paths; no value for an entry that is not a
// text or has no bytes in the file-system encoding.
std::vector<std::optional<std::string>> search_path() {
  std::vector<std::optional<std::string>> entries;
  for (py::handle entry : py::module_::import("sys").attr("path")) {
    if (!PyUnicode_Check(entry.ptr())) {
      entries.emplace_back();
      continue;
    }
    auto bytes = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(entry.ptr()));
    if (!bytes) {
      PyErr_Clear();
      entries.emplace_back();
      continue;
    }
    entries.emplace_back(bytes.cast<std::string>());
  }
  return entries;
}

py::object version_from_importlib() {
  auto metadata = py::module_::import("importlib.metadata");
  try {
    return metadata.attr("version")("tolve");
  } catch (py::error_already_set& e) {
    if (e.matches(metadata.attr("PackageNotFoundError"))) return py::str("dev");
    throw;
  }
}

}  // namespace

py::object package_version() {
  if (!only_path_finder_finds_distributions()) return version_from_importlib();
  InstalledVersion found = find_installed_version(search_path(), "tolve");
  switch (found.outcome) {
    case InstalledVersion::Outcome::kFound:
      return found.version ? py::object(py::str(*found.version)) : py::object(py::none());
    case InstalledVersion::Outcome::kNotInstalled:
      return py::str("dev");
    case InstalledVersion::Outcome::kUndecided:
      break;
  }
  return version_from_importlib();
}

}  // namespace tolve::binding
