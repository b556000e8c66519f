/*
 * Checks metadata_header against one table of texts, each paired with the "Version" value that
 * Python's email parser and importlib.metadata give for it, or with no value; the single test
 * walks the whole table.
 */
#include "project/metadata_headers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolve {
namespace {

// One case: a metadata text and the Version value it should yield, with std::nullopt where the
// header block holds no such header.
struct HeaderCase {
  const char* text;
  std::optional<std::string> version;
};

// What Python's email parser and importlib.metadata make of each text.
const HeaderCase kCases[] = {
    {"Metadata-Version: 2.1\nName: tolve\nVersion: 1.2.3\n", "1.2.3"},
    {"version:  1.2 \t\n", "1.2 \t"},
    {"Version: 1\nVersion: 2\n", "1"},
    {"Version: 1.0", "1.0"},
    {"Version: 1.0\r\n", "1.0"},
    {"Version: 1\n  .2\n\t.3\n", "        1\n  .2\n\t.3"},  // no common indent
    {"Version:\n    3.0\n      x\n", "\n3.0\n  x"},
    {"Version: 1\n   \n  x\n", "      1\n\nx"},
    {"Name: tolve\n\nVersion: 1.0\n", std::nullopt},
    {"Version : 1.0\n", std::nullopt},
    {"Some Field: x\nVersion: 1.0\n", std::nullopt},  // a blank in a field name ends them
    {"From someone\nVersion: 1.0\n", "1.0"},
    {"Name: x\nFrom someone\nVersion: 2.0\n", "2.0"},
    {":orphan\n continued\nVersion: 4\n", "4"},
    {" leading\nVersion: 5\n", "5"},
    {"\xEF\xBB\xBFVersion: 6\n", std::nullopt},
    {"", std::nullopt},
};

TEST(MetadataHeaderTest, ReadsTheFirstHeaderAsTheEmailParserDoes) {
  for (const auto& c : kCases) {
    // Streaming the text into the failure message makes a failing case show its input.
    EXPECT_EQ(metadata_header(c.text, "Version"), c.version) << c.text;
  }
}

}  // namespace
}  // namespace tolve
