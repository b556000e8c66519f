// PEP 440 versions.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace pep {

class Version {
 public:
  // Parses any form PEP 440 allows, alternative spellings included.
  // Throws InvalidVersion naming the text.
  static Version parse(std::string_view text);

  // The normalised text form ("3.09" gives "3.9", "1.0RC1" gives "1.0rc1").
  std::string str() const;

  bool is_prerelease() const;  // has a pre-release or dev-release segment
  bool is_local() const;       // has a local segment
  Version public_version() const;  // without its local segment

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b);

 private:
  struct Parts;
  // Implementation-defined representation; see version.cpp.
  std::string key_;   // placeholder until the representation lands
};

}  // namespace pep
