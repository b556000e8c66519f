// `clean`: build artifacts, the environment included, removed from the
// working directory.
#include "local/clean.h"

#include "system/console.h"
#include "system/file_tree.h"

namespace tolve {
namespace {

namespace fs = std::filesystem;

void remove_existing_tree(const fs::path& path) {
  if (files::exists(path)) files::remove_tree(path);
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
      files::remove_file(files::child(dir, name));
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
