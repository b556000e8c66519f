// PEP 440 versions.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pep {

// A version is kept as its normalised text, with where each segment ends
// in it: numbers of any size parse, print and compare as their decimal
// digits (without leading zeros), a common version is one short string and
// no other allocation, and the parts are views of that text.
class Version {
 public:
  enum class PreKind : unsigned char { kAlpha, kBeta, kCandidate };  // "a", "b", "rc"
  struct Pre {
    PreKind kind;
    std::string_view number;
    friend bool operator==(const Pre&, const Pre&) = default;
  };

  // Parses any form PEP 440 allows, alternative spellings included.
  // Throws InvalidVersion naming the text.
  static Version parse(std::string_view text);
  // The same, with no value instead of the error.
  static std::optional<Version> try_parse(std::string_view text);
  // The same into `out`, which a caller that keeps many versions has already
  // placed; false when `text` is not a version (`out` then holds some other).
  static bool try_parse_into(std::string_view text, Version& out);

  // The normalised text form ("3.09" gives "3.9", "1.0RC1" gives "1.0rc1").
  const std::string& str() const { return text_; }
  std::string base_version() const { return text_.substr(0, release_end_); }  // "1!2.0"
  // The normalised text without trailing zeros in the release ("1.0.0" gives
  // "1"): equal versions have the same canonical text.
  std::string canonical_str() const;

  bool is_prerelease() const { return pre_kind_ != kNoPre || is_devrelease(); }
  bool is_devrelease() const { return dev_end_ > post_end_; }
  bool is_postrelease() const { return post_end_ > pre_end_; }
  bool is_local() const { return dev_end_ < text_.size(); }
  Version public_version() const;  // without its local segment

  // "0" when none is written.
  std::string_view epoch() const {
    return release_begin_ == 0 ? std::string_view("0")
                               : std::string_view(text_).substr(0, release_begin_ - 1);
  }
  // Normalised: "1.2.0".
  std::string_view release_text() const {
    return std::string_view(text_).substr(release_begin_, release_end_ - release_begin_);
  }
  std::vector<std::string> release() const;  // {"1", "2", "0"}
  std::optional<Pre> pre() const;
  std::optional<std::string_view> post() const;
  std::optional<std::string_view> dev() const;
  std::optional<std::string> local_label() const;  // normalised: "ubuntu.1"

  // Consistent with ==: equal versions hash alike ("1.0" and "1").
  std::size_t hash() const;

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b);

 private:
  friend class VersionParser;
  static constexpr unsigned char kNoPre = 3;

  // [epoch "!"] release [pre] [".post" N] [".dev" N] ["+" local]
  std::string text_;
  // Where the release starts and where it, the pre-, post- and dev-release
  // end in text_; an absent segment ends where the one before it does.
  std::uint16_t release_begin_ = 0;
  std::uint16_t release_end_ = 0;
  std::uint16_t pre_end_ = 0;
  std::uint16_t post_end_ = 0;
  std::uint16_t dev_end_ = 0;
  unsigned char pre_kind_ = kNoPre;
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
