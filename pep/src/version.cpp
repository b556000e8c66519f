#include "pep/version.h"

#include <algorithm>
#include <array>
#include <functional>

#include "pep/errors.h"
#include "text_rules.h"

namespace pep {

// A hand-written reading of the PEP 440 grammar. Each optional segment is
// taken greedily and never given back, which accepts exactly the texts that
// the standard's regular expression (with possessive quantifiers) accepts.
class VersionParser {
 public:
  explicit VersionParser(std::string_view text) : text_(strip_space(text)) {}

  std::optional<Version> parse() {
    std::optional<Version> result(std::in_place);
    Version& v = *result;
    if (at_letter('v')) ++pos_;
    if (!read_epoch_and_release(v)) return std::nullopt;
    read_pre(v);
    read_post(v);
    read_dev(v);
    if (pos_ < text_.size() && text_[pos_] == '+' && !read_local(v)) return std::nullopt;
    if (pos_ != text_.size()) return std::nullopt;
    return result;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  bool at_digit() const { return !at_end() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool at_letter(char lower) const { return !at_end() && ascii_lower(text_[pos_]) == lower; }
  bool at_separator() const {
    return !at_end() && (text_[pos_] == '.' || text_[pos_] == '_' || text_[pos_] == '-');
  }
  void skip_separator() {
    if (at_separator()) ++pos_;
  }

  // A run of digits as a number without leading zeros.
  std::string_view read_number() {
    std::size_t start = pos_;
    while (at_digit()) ++pos_;
    std::string_view digits = text_.substr(start, pos_ - start);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
  }
  std::string read_optional_number() { return std::string(at_digit() ? read_number() : "0"); }

  // Consumes the first of `words` (lower case) that the text continues with.
  template <std::size_t N>
  std::optional<std::size_t> read_word(const std::array<std::string_view, N>& words) {
    if (at_end()) return std::nullopt;
    char first = ascii_lower(text_[pos_]);
    for (std::size_t i = 0; i < N; ++i) {
      if (words[i][0] != first) continue;
      std::string_view rest = text_.substr(pos_, words[i].size());
      if (equals_ignoring_ascii_case(rest, words[i])) {
        pos_ += words[i].size();
        return i;
      }
    }
    return std::nullopt;
  }

  bool read_epoch_and_release(Version& v) {
    if (!at_digit()) return false;
    std::string_view first = read_number();
    if (!at_end() && text_[pos_] == '!') {
      ++pos_;
      if (!at_digit()) return false;
      v.epoch_ = first;
      first = read_number();
    }
    v.release_ = first;
    while (pos_ + 1 < text_.size() && text_[pos_] == '.' && text_[pos_ + 1] >= '0' &&
           text_[pos_ + 1] <= '9') {
      ++pos_;
      v.release_ += '.';
      v.release_ += read_number();
    }
    return true;
  }

  void read_pre(Version& v) {
    static constexpr std::array<std::string_view, 8> kWords = {"alpha",   "a",   "beta", "b",
                                                               "preview", "pre", "c",    "rc"};
    static constexpr std::array<Version::PreKind, 8> kKinds = {
        Version::PreKind::kAlpha,     Version::PreKind::kAlpha,     Version::PreKind::kBeta,
        Version::PreKind::kBeta,      Version::PreKind::kCandidate, Version::PreKind::kCandidate,
        Version::PreKind::kCandidate, Version::PreKind::kCandidate};
    std::size_t start = pos_;
    skip_separator();
    auto word = read_word(kWords);
    if (!word) {
      pos_ = start;
      return;
    }
    skip_separator();
    v.pre_ = Version::Pre{kKinds[*word], read_optional_number()};
  }

  void read_post(Version& v) {
    static constexpr std::array<std::string_view, 3> kWords = {"post", "rev", "r"};
    std::size_t start = pos_;
    if (!at_end() && text_[pos_] == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' &&
        text_[pos_ + 1] <= '9') {
      ++pos_;
      v.post_ = read_number();
      return;
    }
    skip_separator();
    if (!read_word(kWords)) {
      pos_ = start;
      return;
    }
    skip_separator();
    v.post_ = read_optional_number();
  }

  void read_dev(Version& v) {
    static constexpr std::array<std::string_view, 1> kWords = {"dev"};
    std::size_t start = pos_;
    skip_separator();
    if (!read_word(kWords)) {
      pos_ = start;
      return;
    }
    skip_separator();
    v.dev_ = read_optional_number();
  }

  bool at_alphanumeric() const {
    if (at_end()) return false;
    char c = ascii_lower(text_[pos_]);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  }

  // A number without leading zeros, or text in lower case.
  void read_local_part(Version& v) {
    std::size_t start = pos_;
    bool numeric = true;
    while (at_alphanumeric()) {
      numeric = numeric && at_digit();
      ++pos_;
    }
    if (numeric) {
      pos_ = start;
      v.local_ += read_number();
      return;
    }
    for (char c : text_.substr(start, pos_ - start)) v.local_ += ascii_lower(c);
  }

  // "+" then alphanumeric parts joined by separators, up to the end.
  bool read_local(Version& v) {
    ++pos_;
    if (!at_alphanumeric()) return false;
    read_local_part(v);
    while (at_separator()) {
      ++pos_;
      if (!at_alphanumeric()) return false;
      v.local_ += '.';
      read_local_part(v);
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<Version> Version::try_parse(std::string_view text) {
  return VersionParser(text).parse();
}

Version Version::parse(std::string_view text) {
  if (auto v = try_parse(text)) return std::move(*v);
  throw InvalidVersion("Invalid version: " + quoted(text), text);
}

namespace {

// Takes the first dot-separated part off a normalised text.
std::string_view next_part(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '.') ++end;
  std::string_view part = rest.substr(0, end);
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return part;
}

// The next part of a release, or 0 once it has run out.
std::string_view next_number(std::string_view& rest) {
  return rest.empty() ? std::string_view("0") : next_part(rest);
}

bool is_number(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string Version::base_version() const {
  return epoch_ == "0" ? release_ : epoch_ + "!" + release_;
}

std::vector<std::string> Version::release() const {
  std::vector<std::string> parts;
  for (std::string_view rest = release_; !rest.empty();) parts.emplace_back(next_part(rest));
  return parts;
}

std::optional<std::string> Version::local_label() const {
  if (local_.empty()) return std::nullopt;
  return local_;
}

std::string Version::str() const {
  static constexpr std::array<std::string_view, 3> kPreLetters = {"a", "b", "rc"};
  std::string out = base_version();
  if (pre_) {
    out += kPreLetters[static_cast<std::size_t>(pre_->kind)];
    out += pre_->number;
  }
  if (post_) out += ".post" + *post_;
  if (dev_) out += ".dev" + *dev_;
  if (!local_.empty()) out += "+" + local_;
  return out;
}

std::string Version::canonical_str() const {
  Version canonical = *this;
  std::string& release = canonical.release_;
  while (release.size() > 2 && release.ends_with(".0")) release.resize(release.size() - 2);
  return canonical.str();
}

std::size_t Version::hash() const { return std::hash<std::string>{}(canonical_str()); }

Version Version::public_version() const {
  Version v = *this;
  v.local_.clear();
  return v;
}

std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] <=> b[i];
  }
  return std::strong_ordering::equal;
}

std::strong_ordering compare_releases(std::string_view a, std::string_view b) {
  if (a == b) return std::strong_ordering::equal;
  while (!a.empty() || !b.empty()) {
    if (auto c = compare_numbers(next_number(a), next_number(b)); c != 0) return c;
  }
  return std::strong_ordering::equal;
}

bool release_starts_with(std::string_view release, std::string_view prefix) {
  while (!prefix.empty()) {
    if (next_part(prefix) != next_number(release)) return false;
  }
  return true;
}

namespace {

// A dev-release without pre- or post-release sorts before every pre-release
// of its release, which sort before the release itself.
int pre_rank(const Version& v) {
  if (v.pre()) return static_cast<int>(v.pre()->kind);
  return v.dev() && !v.post() ? -1 : 3;
}

std::strong_ordering compare_optional_numbers(const std::optional<std::string>& a,
                                              const std::optional<std::string>& b,
                                              bool absent_first) {
  if (a && b) return compare_numbers(*a, *b);
  if (!a && !b) return std::strong_ordering::equal;
  return (a.has_value() == absent_first) ? std::strong_ordering::greater
                                         : std::strong_ordering::less;
}

std::strong_ordering compare_suffixes(const Version& a, const Version& b) {
  if (auto c = pre_rank(a) <=> pre_rank(b); c != 0) return c;
  if (a.pre() && b.pre()) {
    if (auto c = compare_numbers(a.pre()->number, b.pre()->number); c != 0) return c;
  }
  if (auto c = compare_optional_numbers(a.post(), b.post(), true); c != 0) return c;
  return compare_optional_numbers(a.dev(), b.dev(), false);
}

// No label sorts first; text parts sort before numeric ones; a label that is
// a prefix of another sorts first.
std::strong_ordering compare_locals(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    std::string_view x = next_part(a), y = next_part(b);
    bool x_number = is_number(x), y_number = is_number(y);
    if (x_number != y_number) return x_number <=> y_number;
    auto c = x_number ? compare_numbers(x, y) : x.compare(y) <=> 0;
    if (c != 0) return c;
  }
  return !a.empty() <=> !b.empty();
}

}  // namespace

std::strong_ordering compare_public(const Version& a, const Version& b) {
  if (auto c = compare_numbers(a.epoch(), b.epoch()); c != 0) return c;
  if (auto c = compare_releases(a.release_text(), b.release_text()); c != 0) return c;
  return compare_suffixes(a, b);
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = compare_public(a, b); c != 0) return c;
  return compare_locals(a.local_, b.local_);
}

bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace pep
