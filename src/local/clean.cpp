// `clean`: build artifacts, the environment included, removed from the
// working directory.
#include "local/clean.h"

#include <cerrno>

#include "system/console.h"
#include "system/errors.h"
#include "system/file_tree.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

// Removes `path` with `remove`. Another clean at work in the same directory
// may take it between its finding here and its removal: gone is what both
// want.
template <class Remove>
void remove_unless_gone(const fs::path& path, Remove remove) {
  try {
    remove(path);
  } catch (const OsError& error) {
    if (error.code != ENOENT || error.path != path.string()) throw;
  }
}

void remove_existing_tree(const fs::path& path) {
  if (files::exists(path)) remove_unless_gone(path, files::remove_tree);
}

void remove_fixed_directories() {
  for (const char* name : {"build", "dist", ".venv", "wheelhouse"}) remove_existing_tree(name);
}

// Each pattern is matched only after the previous one's matches are gone.
void remove_matching_trees() {
  for (const char* pattern : {"*.egg-info", "*.build", "*.dist"}) {
    for (const std::string& name : files::glob(pattern)) remove_existing_tree(name);
  }
}

void remove_caches() {
  files::walk_directories(".", [](const fs::path& dir) {
    const fs::path cache = files::child(dir, "__pycache__");
    remove_existing_tree(cache);
  });
}

void remove_compiled_files() {
  files::walk_directories(".", [](const fs::path& dir) {
    for (const std::string& name : files::matching_names(dir, "*.pyc")) {
      remove_unless_gone(files::child(dir, name), files::remove_file);
    }
  });
}

}  // namespace

void clean() {
  console::out("Cleaning build artifacts...\n");
  remove_fixed_directories();
  remove_matching_trees();
  remove_caches();
  remove_compiled_files();
  console::out("Clean complete\n");
}

}  // namespace tolve
