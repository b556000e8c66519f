// PEP 440 versions.
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pep {

// Every number of a version is kept as its decimal digits without leading
// zeros ("0" for zero), so numbers of any size parse, print and compare. The
// parts are kept as short texts, so that parsing a common version allocates
// nothing.
class Version {
 public:
  enum class PreKind : unsigned char { kAlpha, kBeta, kCandidate };  // "a", "b", "rc"
  struct Pre {
    PreKind kind;
    std::string number;
    friend bool operator==(const Pre&, const Pre&) = default;
  };

  // Parses any form PEP 440 allows, alternative spellings included.
  // Throws InvalidVersion naming the text.
  static Version parse(std::string_view text);
  // The same, with no value instead of the error.
  static std::optional<Version> try_parse(std::string_view text);

  // The normalised text form ("3.09" gives "3.9", "1.0RC1" gives "1.0rc1").
  std::string str() const;
  std::string base_version() const;  // epoch and release only: "1!2.0"
  // The normalised text without trailing zeros in the release ("1.0.0" gives
  // "1"): equal versions have the same canonical text.
  std::string canonical_str() const;

  bool is_prerelease() const { return pre_ || dev_; }  // a pre-release or dev-release
  bool is_devrelease() const { return dev_.has_value(); }
  bool is_postrelease() const { return post_.has_value(); }
  bool is_local() const { return !local_.empty(); }
  Version public_version() const;  // without its local segment

  const std::string& epoch() const { return epoch_; }
  const std::string& release_text() const { return release_; }  // normalised: "1.2.0"
  std::vector<std::string> release() const;                     // {"1", "2", "0"}
  const std::optional<Pre>& pre() const { return pre_; }
  const std::optional<std::string>& post() const { return post_; }
  const std::optional<std::string>& dev() const { return dev_; }
  std::optional<std::string> local_label() const;  // normalised: "ubuntu.1"

  // Consistent with ==: equal versions hash alike ("1.0" and "1").
  std::size_t hash() const;

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b);

 private:
  friend class VersionParser;

  std::string epoch_ = "0";
  std::string release_;
  std::optional<Pre> pre_;
  std::optional<std::string> post_;
  std::optional<std::string> dev_;
  std::string local_;  // parts joined with "."; empty when there is none
};

// Comparisons the specifier operators need beside the full ordering.
// Orders versions as if neither had a local segment.
std::strong_ordering compare_public(const Version& a, const Version& b);
// Orders normalised release texts as if the shorter were padded with zeros.
std::strong_ordering compare_releases(std::string_view a, std::string_view b);
// Whether a normalised release, padded with zeros, starts with `prefix`.
bool release_starts_with(std::string_view release, std::string_view prefix);
// Orders decimal digit texts without leading zeros by their value.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b);

}  // namespace pep
