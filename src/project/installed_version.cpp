#include "project/installed_version.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "project/metadata_headers.h"
#include "system/errors.h"
#include "system/file_text.h"
#include "text/utf8.h"

namespace tolve {
namespace {

using Outcome = InstalledVersion::Outcome;

const InstalledVersion kUndecided{Outcome::kUndecided, std::nullopt};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool ends_with_ignoring_case(std::string_view text, std::string_view lower_suffix) {
  if (text.size() < lower_suffix.size()) return false;
  text.remove_prefix(text.size() - lower_suffix.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower_suffix[i]) return false;
  }
  return true;
}

// str.lower() on the UTF-8 bytes of a name, as far as it can make the name
// equal a normalised one: ASCII letters, and U+212A KELVIN SIGN, the one
// character outside ASCII whose lower case is ASCII alone ("k").
std::string lower(std::string_view name) {
  constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.substr(i).starts_with(kKelvinSign)) {
      out += 'k';
      i += kKelvinSign.size() - 1;
    } else {
      out += ascii_lower(name[i]);
    }
  }
  return out;
}

// importlib.metadata's normalisation of a distribution name: lower case,
// each run of "-", "_" and "." made one "_".
std::string normalise(std::string_view name) {
  std::string out;
  for (char c : lower(name)) {
    if (c != '-' && c != '_' && c != '.') {
      out += c;
    } else if (out.empty() || out.back() != '_') {
      out += '_';
    }
  }
  return out;
}

// The name part of a metadata entry's name: before its last "." and then
// before its first "-" ("Tolve-1.0.dist-info" gives "Tolve").
std::string_view name_part(std::string_view entry) {
  entry = entry.substr(0, entry.rfind('.'));
  return entry.substr(0, entry.find('-'));
}

// Raised where only importlib.metadata can give the answer.
struct Undecided {};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The path of the metadata entry of `name` in one directory of the search
// path: the first `*.dist-info` or `*.egg-info` in listing order, else the
// first `EGG-INFO` when the directory is a `*.egg`.
std::optional<std::string> find_in_directory(const std::string& root, std::string_view name) {
  std::string directory = root.empty() ? "." : root;
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) {
    // What cannot be listed but exists may be a zip archive, which only
    // importlib reads; what does not exist holds nothing.
    struct stat status;
    if (stat(directory.c_str(), &status) == 0) throw Undecided{};
    return std::nullopt;
  }
  std::string_view base = std::string_view(root).substr(root.rfind('/') + 1);
  bool in_egg = ends_with_ignoring_case(base, ".egg") && lower(name_part(base)) == name;
  std::optional<std::string> egg_info;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view child = entry->d_name;
    bool is_info =
        ends_with_ignoring_case(child, ".dist-info") || ends_with_ignoring_case(child, ".egg-info");
    bool is_egg_info = in_egg && child.size() == 8 && ends_with_ignoring_case(child, "egg-info");
    if (!(is_info && normalise(name_part(child)) == name) && !(is_egg_info && !egg_info)) continue;
    std::string path = root.empty() ? std::string(child) : root + "/" + std::string(child);
    if (is_info) return path;
    egg_info = path;
  }
  if (errno != 0) throw Undecided{};
  return egg_info;
}

// A file of a metadata entry as importlib reads it: UTF-8 text with its
// line ends made "\n"; no value where the file is missing or unreadable
// in the ways importlib passes over.
std::optional<std::string> read_text(const std::string& path) {
  std::string bytes;
  try {
    bytes = read_file(path);
  } catch (const OsError& e) {
    if (e.code == ENOENT || e.code == ENOTDIR || e.code == EISDIR || e.code == EACCES ||
        e.code == EPERM)
      return std::nullopt;
    throw Undecided{};
  }
  if (!is_valid_utf8(bytes)) throw Undecided{};
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      text += bytes[i];
    } else {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
  }
  return text;
}

// The first non-empty text of METADATA, PKG-INFO and the entry itself (an
// egg-info file), and its "Version" header.
std::optional<std::string> read_version(const std::string& entry) {
  for (const char* file : {"/METADATA", "/PKG-INFO", ""}) {
    std::optional<std::string> text = read_text(entry + file);
    if (text && !text->empty()) return metadata_header(*text, "Version");
  }
  return std::nullopt;
}

}  // namespace

InstalledVersion find_installed_version(const std::vector<std::optional<std::string>>& search_path,
                                        std::string_view name) {
  try {
    for (const auto& root : search_path) {
      if (!root || root->find('\0') != std::string::npos) return kUndecided;
      if (auto entry = find_in_directory(*root, name)) {
        return {Outcome::kFound, read_version(*entry)};
      }
    }
    return {Outcome::kNotInstalled, std::nullopt};
  } catch (const Undecided&) {
    return kUndecided;
  }
}

}  // namespace tolve
