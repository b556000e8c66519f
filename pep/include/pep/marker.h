// PEP 508 environment markers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pep {

// Marker variables and their values, e.g. {"python_version", "3.11"}.
using Environment = std::vector<std::pair<std::string, std::string>>;

class Marker;
namespace detail {
class Scanner;
// Reads a marker expression where a requirement's ";" leaves off.
Marker parse_marker(Scanner& scanner);
}  // namespace detail

class Marker {
 public:
  // The empty marker: it holds everywhere and its text is empty. No text
  // parses to it; it is the value of a marker not yet given one.
  Marker() = default;

  // The whole PEP 508 marker grammar. Throws InvalidMarker naming the text.
  static Marker parse(std::string_view text);

  // Evaluates against exactly the given variables ("extra" defaults to the
  // empty text). A variable the environment lacks throws
  // UndefinedEnvironmentName; "~=" or "===" between texts that are not
  // versions, and any comparison with "extras" or "dependency_groups" (lists
  // of names, which a text cannot hold), throw UndefinedComparison. A version
  // variable on the left whose value is not a version compares as a text.
  bool evaluate(const Environment& environment) const;

  std::string str() const;  // the normalised text form

  // Markers are equal when their text forms are.
  friend bool operator==(const Marker& a, const Marker& b);

  struct Node;

 private:
  explicit Marker(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  friend Marker detail::parse_marker(detail::Scanner& scanner);

  std::shared_ptr<const Node> root_;
};

}  // namespace pep
