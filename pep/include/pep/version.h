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
// zeros ("0" for zero), so numbers of any size parse, print and compare.
class Version {
 public:
  enum class PreKind : unsigned char { kAlpha, kBeta, kCandidate };  // "a", "b", "rc"
  struct Pre {
    PreKind kind;
    std::string number;
    friend bool operator==(const Pre&, const Pre&) = default;
  };
  // One dot-separated part of the local label: a number or lower-case text.
  struct LocalPart {
    std::string text;
    bool numeric;
    friend bool operator==(const LocalPart&, const LocalPart&) = default;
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
  const std::vector<std::string>& release() const { return release_; }
  const std::optional<Pre>& pre() const { return pre_; }
  const std::optional<std::string>& post() const { return post_; }
  const std::optional<std::string>& dev() const { return dev_; }
  const std::vector<LocalPart>& local() const { return local_; }
  std::optional<std::string> local_label() const;  // "ubuntu.1", normalised

  // Consistent with ==: equal versions hash alike ("1.0" and "1").
  std::size_t hash() const;

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b);

 private:
  friend class VersionParser;

  std::string epoch_ = "0";
  std::vector<std::string> release_;
  std::optional<Pre> pre_;
  std::optional<std::string> post_;
  std::optional<std::string> dev_;
  std::vector<LocalPart> local_;
};

// Comparisons the specifier operators need beside the full ordering.
// Orders versions as if neither had a local segment.
std::strong_ordering compare_public(const Version& a, const Version& b);
// Orders releases as if the shorter were padded with zeros.
std::strong_ordering compare_releases(const std::vector<std::string>& a,
                                      const std::vector<std::string>& b);
// Orders decimal digit texts without leading zeros by their value.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b);

}  // namespace pep
