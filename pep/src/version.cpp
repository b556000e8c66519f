/*
 * Parses PEP 440 version texts into one normalised string plus byte offsets marking where the
 * release, pre-, post- and dev-release segments end, and compares versions by walking those
 * segments. VersionParser writes the normal form while it reads, recording each end offset as it
 * passes; the accessors below slice the stored text instead of keeping separate fields. Ordering
 * compares the epoch, then the release padded with zeros, then the suffixes, and only on a tie the
 * local label. Numbers are compared as digit strings, so any length works.
 */
#include "pep/version.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "pep/errors.h"
#include "text_rules.h"

namespace pep {
namespace {

constexpr std::array<std::string_view, 3> kPreLetters = {"a", "b", "rc"};
constexpr std::string_view kPost = ".post";
constexpr std::string_view kDev = ".dev";

}  // namespace

// A hand-written reading of the PEP 440 grammar. Each optional segment is
// taken greedily and never given back, which accepts exactly the texts that
// the standard's regular expression (with possessive quantifiers) accepts.
// The normalised text is written as the segments are read.
class VersionParser {
 public:
  // White space at either end, as str.strip() sees it, is ignored before reading.
  explicit VersionParser(std::string_view text) : text_(strip_space(text)) {}

  // Reads into a version in its initial state.
  bool parse(Version& v) {
    // A single leading v or V is dropped; nothing else may come before the epoch.
    if (at_letter('v')) ++pos_;
    // The rest is already a normal release, so it is stored as it stands, and every segment end
    // equals its length, meaning no pre, post, dev or local part.
    if (is_normalised_release(text_.substr(pos_))) {
      v.text_ = text_.substr(pos_);
      v.release_end_ = v.pre_end_ = v.post_end_ = v.dev_end_ = end_of(v);
      return true;
    }
    // From here the text is rebuilt. release_begin_ and pre_kind_ are set only when an epoch or a
    // pre-release is read, so they rely on the version's initial values.
    v.text_.reserve(text_.size());
    if (!read_epoch_and_release(v)) return false;
    read_pre(v);
    v.pre_end_ = end_of(v);
    read_post(v);
    v.post_end_ = end_of(v);
    read_dev(v);
    v.dev_end_ = end_of(v);
    // A '+' begins the local label; anything else left over makes the final check fail.
    if (pos_ < text_.size() && text_[pos_] == '+' && !read_local(v)) return false;
    // The segment ends are kept in 32 bits.
    return pos_ == text_.size() && v.text_.size() <= std::numeric_limits<std::uint16_t>::max();
  }

 private:
  // The common case, a release already in normal form ("1.2.3"), is the
  // normalised text as it stands.
  static bool is_normalised_release(std::string_view text) {
    // Longer texts take the slow path, where the same length bound is checked at the end.
    if (text.empty() || text.size() > std::numeric_limits<std::uint16_t>::max()) return false;
    bool part_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '.') {
        if (part_start) return false;
        part_start = true;
      } else if (c >= '0' && c <= '9') {
        // A 0 opening a part is allowed only as the whole part: "1.0.2" passes, while "1.02" goes
        // to the slow path, which writes "1.2".
        bool leading_zero = part_start && c == '0' && i + 1 < text.size() && text[i + 1] != '.';
        if (leading_zero) return false;
        part_start = false;
      } else {
        return false;
      }
    }
    // Rejects an empty last part, as in "1.".
    return !part_start;
  }

  // Offsets are stored in 16 bits; parse refuses any text whose normal form would not fit.
  static std::uint16_t end_of(const Version& v) {
    return static_cast<std::uint16_t>(v.text_.size());
  }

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
    // Returns a view into the input with leading zeros dropped but one digit kept: "007" gives
    // "7", "000" gives "0". With no digit next the view is empty, which is why callers check for a
    // digit first.
    std::size_t start = pos_;
    while (at_digit()) ++pos_;
    std::string_view digits = text_.substr(start, pos_ - start);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
  }
  // An absent number counts as 0: "1.0a" normalises to "1.0a0".
  std::string_view read_optional_number() { return at_digit() ? read_number() : "0"; }

  // Consumes the first of `words` (lower case) that the text continues with.
  template <std::size_t N>
  std::optional<std::size_t> read_word(const std::array<std::string_view, N>& words) {
    if (at_end()) return std::nullopt;
    char first = ascii_lower(text_[pos_]);
    for (std::size_t i = 0; i < N; ++i) {
      // Words are tried in array order, so a longer word must come before a shorter one it starts
      // with ("alpha" before "a", "preview" before "pre", "rev" before "r"); otherwise the shorter
      // word would match and leave the rest unread.
      if (words[i][0] != first) continue;
      // Near the end of the text, substr is shorter than the word and the comparison fails on
      // length.
      std::string_view rest = text_.substr(pos_, words[i].size());
      if (equals_ignoring_ascii_case(rest, words[i])) {
        pos_ += words[i].size();
        return i;
      }
    }
    return std::nullopt;
  }

  // An epoch of 0 is not written.
  bool read_epoch_and_release(Version& v) {
    if (!at_digit()) return false;
    std::string_view first = read_number();
    if (!at_end() && text_[pos_] == '!') {
      ++pos_;
      if (!at_digit()) return false;
      // "0!1.0" writes "1.0", while "02!1.0" writes "2!1.0" with release_begin_ just after the
      // '!'.
      if (first != "0") {
        v.text_ += first;
        v.text_ += '!';
        v.release_begin_ = end_of(v);
      }
      first = read_number();
    }
    v.text_ += first;
    // Only a dot followed by a digit extends the release, so "1.0.post1" leaves ".post1" for
    // read_post.
    while (pos_ + 1 < text_.size() && text_[pos_] == '.' && text_[pos_ + 1] >= '0' &&
           text_[pos_ + 1] <= '9') {
      ++pos_;
      v.text_ += '.';
      v.text_ += read_number();
    }
    v.release_end_ = end_of(v);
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
      // Without a word, the separator read ahead is given back to the post- and dev-release
      // readers.
      pos_ = start;
      return;
    }
    skip_separator();
    v.pre_kind_ = static_cast<unsigned char>(kKinds[*word]);
    // kPreLetters is indexed by the kind's value, so alpha, beta and candidate must be 0, 1 and 2.
    // For example, "1.0-RC.2" gives "1.0rc2" and "1.0preview" gives "1.0rc0".
    v.text_ += kPreLetters[v.pre_kind_];
    v.text_ += read_optional_number();
  }

  void read_post(Version& v) {
    static constexpr std::array<std::string_view, 3> kWords = {"post", "rev", "r"};
    std::size_t start = pos_;
    // The implicit form "-N" is a post-release: "1.0-1" becomes "1.0.post1".
    if (!at_end() && text_[pos_] == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' &&
        text_[pos_ + 1] <= '9') {
      ++pos_;
      v.text_ += kPost;
      v.text_ += read_number();
      return;
    }
    skip_separator();
    if (!read_word(kWords)) {
      pos_ = start;
      return;
    }
    skip_separator();
    v.text_ += kPost;
    v.text_ += read_optional_number();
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
    // "1.0dev" becomes "1.0.dev0".
    v.text_ += kDev;
    v.text_ += read_optional_number();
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
    // An all-digit part loses its leading zeros ("+007" gives "+7"); a part containing a letter is
    // lower-cased as it stands.
    if (numeric) {
      pos_ = start;
      v.text_ += read_number();
      return;
    }
    for (char c : text_.substr(start, pos_ - start)) v.text_ += ascii_lower(c);
  }

  // "+" then alphanumeric parts joined by separators, up to the end.
  bool read_local(Version& v) {
    ++pos_;
    if (!at_alphanumeric()) return false;
    v.text_ += '+';
    read_local_part(v);
    // Each separator, whether '-', '_' or '.', becomes '.' and must be followed by another part:
    // "+Ubuntu-1" gives "+ubuntu.1", while "+a." fails.
    while (at_separator()) {
      ++pos_;
      if (!at_alphanumeric()) return false;
      v.text_ += '.';
      read_local_part(v);
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool Version::try_parse_into(std::string_view text, Version& out) {
  return VersionParser(text).parse(out);
}

std::optional<Version> Version::try_parse(std::string_view text) {
  // Built in place so that the parser starts from the initial state it requires.
  std::optional<Version> v(std::in_place);
  if (!try_parse_into(text, *v)) v.reset();
  return v;
}

Version Version::parse(std::string_view text) {
  if (auto v = try_parse(text)) return std::move(*v);
  // The message quotes the text as Python's repr() would, and the exception also keeps the text as
  // given.
  throw InvalidVersion("Invalid version: " + quoted(text), text);
}

namespace {

// Takes the first dot-separated part off a normalised text.
std::string_view next_part(std::string_view& rest) {
  // Takes the text up to the next dot and drops that dot as well; with no dot, the rest becomes
  // empty.
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '.') ++end;
  std::string_view part = rest.substr(0, end);
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return part;
}

// The next part of a release, or 0 once it has run out.
std::string_view next_number(std::string_view& rest) {
  // Padding with "0" makes a shorter release equal its zero-extended form, so "1" compares equal
  // to "1.0.0".
  return rest.empty() ? std::string_view("0") : next_part(rest);
}

bool is_number(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> Version::release() const {
  std::vector<std::string> parts;
  // Splits release_text() at its dots into owned strings.
  for (std::string_view rest = release_text(); !rest.empty();) parts.emplace_back(next_part(rest));
  return parts;
}

std::optional<Version::Pre> Version::pre() const {
  if (pre_kind_ == kNoPre) return std::nullopt;
  // The pre-release number starts after the letters written at release_end_; in "1.0rc2" it is the
  // text after "rc".
  std::size_t number = release_end_ + kPreLetters[pre_kind_].size();
  return Pre{static_cast<PreKind>(pre_kind_),
             std::string_view(text_).substr(number, pre_end_ - number)};
}

std::optional<std::string_view> Version::post() const {
  if (!is_postrelease()) return std::nullopt;
  // The post-release number follows the ".post" written at pre_end_, just as the dev number
  // follows ".dev" at post_end_.
  std::size_t number = pre_end_ + kPost.size();
  return std::string_view(text_).substr(number, post_end_ - number);
}

std::optional<std::string_view> Version::dev() const {
  if (!is_devrelease()) return std::nullopt;
  std::size_t number = post_end_ + kDev.size();
  return std::string_view(text_).substr(number, dev_end_ - number);
}

std::optional<std::string> Version::local_label() const {
  if (!is_local()) return std::nullopt;
  // Everything after the '+' at dev_end_.
  return text_.substr(dev_end_ + 1);
}

std::string Version::canonical_str() const {
  std::string_view release = release_text();
  while (release.size() > 2 && release.ends_with(".0")) release.remove_suffix(2);
  return text_.substr(0, release_begin_) + std::string(release) + text_.substr(release_end_);
}

std::size_t Version::hash() const { return std::hash<std::string>{}(canonical_str()); }

// Cutting at dev_end_ drops only the '+' and the local label; the other segment ends stay valid.
Version Version::public_version() const {
  Version v = *this;
  v.text_.resize(dev_end_);
  return v;
}

std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  // Neither side has leading zeros, so a longer digit string is the larger number, and equal
  // lengths compare digit by digit. This works past any integer width, as with
  // 100000000000000000000 against 99999999999999999999.
  if (a.size() != b.size()) return a.size() <=> b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] <=> b[i];
  }
  return std::strong_ordering::equal;
}

std::strong_ordering compare_releases(std::string_view a, std::string_view b) {
  // Identical texts skip the part-by-part walk.
  if (a == b) return std::strong_ordering::equal;
  while (!a.empty() || !b.empty()) {
    if (auto c = compare_numbers(next_number(a), next_number(b)); c != 0) return c;
  }
  return std::strong_ordering::equal;
}

bool release_starts_with(std::string_view release, std::string_view prefix) {
  // Each part of the prefix must equal the corresponding release part, with the release padded
  // with zeros: release "1" starts with "1.0", but release "1.1" does not.
  while (!prefix.empty()) {
    if (next_part(prefix) != next_number(release)) return false;
  }
  return true;
}

namespace {

// A dev-release without pre- or post-release sorts before every pre-release
// of its release, which sort before the release itself.
int pre_rank(const Version& v) {
  // Kind values rank below 3, the rank for no pre-release: 1.0.dev0 ranks -1, 1.0a1 ranks 0, and
  // both 1.0 and 1.0.post1 rank 3.
  if (v.pre()) return static_cast<int>(v.pre()->kind);
  return v.dev() && !v.post() ? -1 : 3;
}

std::strong_ordering compare_optional_numbers(std::optional<std::string_view> a,
                                              std::optional<std::string_view> b,
                                              bool absent_first) {
  if (a && b) return compare_numbers(*a, *b);
  if (!a && !b) return std::strong_ordering::equal;
  // With absent_first true, a missing number sorts below a present one (1.0 < 1.0.post1); with
  // false, it sorts above (1.0.dev1 < 1.0).
  return (a.has_value() == absent_first) ? std::strong_ordering::greater
                                         : std::strong_ordering::less;
}

std::strong_ordering compare_suffixes(const Version& a, const Version& b) {
  // When neither side has a pre- or post-release, the suffixes tie here.
  bool a_plain = !a.is_prerelease() && !a.is_postrelease();
  bool b_plain = !b.is_prerelease() && !b.is_postrelease();
  if (a_plain && b_plain) return std::strong_ordering::equal;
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
  // "abc" < "1" because text sorts below numbers, and "a" < "a.1" because the shorter label runs
  // out first. Text parts compare bytewise and were already lower-cased by the parser.
  while (!a.empty() && !b.empty()) {
    std::string_view x = next_part(a), y = next_part(b);
    bool x_number = is_number(x), y_number = is_number(y);
    if (x_number != y_number) return x_number <=> y_number;
    auto c = x_number ? compare_numbers(x, y) : x.compare(y) <=> 0;
    if (c != 0) return c;
  }
  // Reached once either side runs out; the side that still has parts is the greater.
  return !a.empty() <=> !b.empty();
}

}  // namespace

std::strong_ordering compare_public(const Version& a, const Version& b) {
  if (auto c = compare_numbers(a.epoch(), b.epoch()); c != 0) return c;
  if (auto c = compare_releases(a.release_text(), b.release_text()); c != 0) return c;
  return compare_suffixes(a, b);
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  // Local labels break ties only between equal public versions.
  if (auto c = compare_public(a, b); c != 0) return c;
  auto local = [](const Version& v) {
    // The label starts one byte past the '+' at dev_end_.
    return v.is_local() ? std::string_view(v.text_).substr(v.dev_end_ + 1) : std::string_view();
  };
  return compare_locals(local(a), local(b));
}

// Equality follows ordering, so 1.0 == 1.0.0.
bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace pep
