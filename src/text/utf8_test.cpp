/*
 * Checks the UTF-8 helpers on written-out byte strings, mostly against what Python gives for the
 * same bytes. The tests cover repair with U+FFFD, the decode and encode error messages, the first
 * ill-formed offset, decoding at an offset and counting code points. Each case table is walked
 * with the bytes printed on failure. Literals such as "a\x80" "b" are split because a hex escape
 * would otherwise swallow the following hex digit 'b'.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace tolve {
namespace {

constexpr const char* kR = "\xEF\xBF\xBD";  // U+FFFD

// `bytes` is the input; `text` is the expected repaired text or message.
struct Case {
  std::string bytes;
  std::string text;
};

// Each ill-formed run becomes as many U+FFFD as Python's "replace" gives it.
TEST(Utf8Repair, ReplacesEachMaximalSubpart) {
  // A std::string, so the expected values below can be built with +.
  const std::string r = kR;
  // Traces: after E0 the second byte must be A0 to BF, so in E0 80 AF the lead fails alone and 80
  // and AF each stand alone, giving three U+FFFD. E2 82 is a truncated but otherwise valid start,
  // so both bytes form one subpart and give one U+FFFD. In E2 ( A1, the '(' ends the E2 sequence
  // and is kept.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF", r},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xC3", r},      // truncated at the end
      {"\xE2\x82", r},  // truncated, one subpart
      {"\xF0\x9F\x98", r},
      {"\xE0\x80\xAF", r + r + r},  // overlong
      {"\xC0\xAF", r + r},
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xE2(\xA1", r + "(" + r},
      {"ok\xE2\x82\xAC\xFFok", "ok\xE2\x82\xAC" + r + "ok"},
  };
  for (const auto& [bytes, text] : cases) {
    std::string repaired = bytes;
    repair_utf8(repaired);
    EXPECT_EQ(repaired, text) << "for " << testing::PrintToString(bytes);
  }
}

// A megabyte of ASCII. An unchanged data pointer shows the string was not rebuilt.
TEST(Utf8Repair, KeepsValidTextInPlace) {
  std::string text(1 << 20, 'x');
  const char* before = text.data();
  repair_utf8(text);
  EXPECT_EQ(text.data(), before);
}

// The messages Python gives for the same bytes.
TEST(Utf8DecodeError, NamesTheFirstIllFormedSequence) {
  // C0 is below C2, so it is an invalid start byte. After ED only 80 to 9F may follow, so A0 makes
  // ED alone the bad part. With two FF bytes, only the first, at position 5, is named.
  const Case cases[] = {
      {"a\x80"
       "b",
       "'utf-8' codec can't decode byte 0x80 in position 1: invalid start byte"},
      {"\xC0\xAF", "'utf-8' codec can't decode byte 0xc0 in position 0: invalid start byte"},
      {"caf\xC3", "'utf-8' codec can't decode byte 0xc3 in position 3: unexpected end of data"},
      {"\xF0\x9F\x98", "'utf-8' codec can't decode bytes in position 0-2: unexpected end of data"},
      {"\xED\xA0\x80",
       "'utf-8' codec can't decode byte 0xed in position 0: invalid continuation byte"},
      {"\xE2\x82(", "'utf-8' codec can't decode bytes in position 0-1: invalid continuation byte"},
      {"ok\xE2\x82\xAC\xFF\xFF",
       "'utf-8' codec can't decode byte 0xff in position 5: invalid start byte"},
  };
  for (const auto& [bytes, message] : cases) {
    EXPECT_EQ(utf8_decode_error(bytes), message) << "for " << testing::PrintToString(bytes);
  }
  EXPECT_EQ(utf8_decode_error("caf\xC3\xA9 \xF0\x9F\x98\x80"), std::nullopt);
}

// The walks agree with the repair on where text stops being well-formed.
// The cases and what Python says when it encodes the text that
// os.fsdecode gives for their bytes.
TEST(Utf8EncodeError, NamesTheFirstRunOfEscapedCharacters) {
  // `start` and `end` count characters, not bytes. In "caf\xC3\xA9\xFF", é is one character, so
  // the FF at byte 5 is character 4. In the "ok" case only the first run (FF FF, characters 3 to
  // 4) is reported, not the later \x80.
  const struct {
    std::string bytes;
    size_t start, end;
    std::string message;
  } cases[] = {
      {"bad\xFFname", 3, 4,
       "'utf-8' codec can't encode character '\\udcff' in position 3: surrogates not allowed"},
      {"a\xFF\xFE"
       "b",
       1, 3, "'utf-8' codec can't encode characters in position 1-2: surrogates not allowed"},
      {"caf\xC3\xA9\xFF", 4, 5,
       "'utf-8' codec can't encode character '\\udcff' in position 4: surrogates not allowed"},
      {"\xF0\x9F\x98", 0, 3,
       "'utf-8' codec can't encode characters in position 0-2: surrogates not allowed"},
      {"\xE2\x82(", 0, 2,
       "'utf-8' codec can't encode characters in position 0-1: surrogates not allowed"},
      {"ok\xE2\x82\xAC\xFF\xFF\xC3\xA9\x80", 3, 5,
       "'utf-8' codec can't encode characters in position 3-4: surrogates not allowed"},
      {"\xED\xA0\x80x", 0, 3,
       "'utf-8' codec can't encode characters in position 0-2: surrogates not allowed"},
  };
  for (const auto& c : cases) {
    const auto error = utf8_encode_error(c.bytes);
    ASSERT_TRUE(error) << "for " << testing::PrintToString(c.bytes);
    EXPECT_EQ(error->start, c.start) << "for " << testing::PrintToString(c.bytes);
    EXPECT_EQ(error->end, c.end) << "for " << testing::PrintToString(c.bytes);
    EXPECT_EQ(error->message, c.message);
  }
  EXPECT_FALSE(utf8_encode_error("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(utf8_encode_error(""));
}

TEST(Utf8, FindsTheFirstIllFormedOffset) {
  // Sixteen ASCII bytes take two eight-byte steps, so the 0x80 is found after the word loop.
  // "a\0b" is built with an explicit length so the NUL stays inside the string as valid ASCII.
  const std::pair<std::string, size_t> cases[] = {
      {"", std::string_view::npos},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", std::string_view::npos},
      {std::string("a\0b", 3), std::string_view::npos},
      {"\xFF", 0},
      {"0123456789abcdef\x80", 16},  // past the eight-byte ASCII steps
      {"ok\xE2\x82\xAC\xE2\x82", 5},
      {"\xED\xA0\x80", 0},  // surrogate
      {"x\xF4\x90\x80\x80", 1},
      {"\xE0\x80\xAF", 0},
  };
  for (const auto& [bytes, offset] : cases) {
    EXPECT_EQ(invalid_utf8_offset(bytes), offset) << "for " << testing::PrintToString(bytes);
    EXPECT_EQ(is_valid_utf8(bytes), offset == std::string_view::npos);
  }
}

TEST(Utf8, DecodesOneCharacterAtAnOffset) {
  struct DecodeCase {
    std::string bytes;
    size_t pos;
    char32_t code;
    size_t length;
  };
  // A lone follower or a truncated or overlong sequence decodes to code 0 with length 0. F4 8F BF
  // BF is the highest code accepted.
  const DecodeCase cases[] = {
      {"a", 0, U'a', 1},
      {"caf\xC3\xA9", 3, U'\u00E9', 2},
      {"\xE2\x82\xAC", 0, U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", 0, U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", 0, U'\U0010FFFF', 4},
      {"\xC3\xA9", 1, 0, 0},  // a follower starts nothing
      {"\xE2\x82", 0, 0, 0},
      {"\xC0\xAF", 0, 0, 0},
  };
  for (const auto& [bytes, pos, code, length] : cases) {
    Utf8Char got = decode_utf8_at(bytes, pos);
    EXPECT_EQ(got.code, code) << "for " << testing::PrintToString(bytes) << " at " << pos;
    EXPECT_EQ(got.length, length) << "for " << testing::PrintToString(bytes) << " at " << pos;
  }
}

TEST(Utf8, CountsCodePoints) {
  EXPECT_EQ(code_point_count(""), 0u);
  EXPECT_EQ(code_point_count("abc"), 3u);
  // "caf" counts 3, é 1, ⠋ (three bytes) 1, 😀 1 and the two spaces 2, giving 8.
  EXPECT_EQ(code_point_count("caf\xC3\xA9 \xE2\xA0\x8B \xF0\x9F\x98\x80"), 8u);
}

}  // namespace
}  // namespace tolve
