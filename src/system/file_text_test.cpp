#include "system/file_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "system/errors.h"
#include "system/scratch_dir.h"

namespace tolve {
namespace {

TEST(ReadFile, KeepsEveryByte) {
  ScratchDir scratch("file_text_test");
  const std::string bytes("a\r\nb\0c\xff", 7);
  std::ofstream(scratch.path() / "data", std::ios::binary) << bytes;
  EXPECT_EQ(read_file(scratch.path() / "data"), bytes);
}

TEST(ReadFile, FailureCarriesErrnoAndPath) {
  ScratchDir scratch("file_text_test");
  const std::pair<std::string, int> cases[] = {{"missing", ENOENT}, {"", EISDIR}};
  for (const auto& [name, code] : cases) {
    const auto path = scratch.path() / name;
    try {
      read_file(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const OsError& error) {
      EXPECT_EQ(error.code, code) << path;
      EXPECT_EQ(error.path, path.string());
    }
  }
}

TEST(ReadUtf8File, RefusesIllFormedTextWithPythonsMessage) {
  ScratchDir scratch("file_text_test");
  std::ofstream(scratch.path() / "good", std::ios::binary) << "caf\xC3\xA9\n";
  std::ofstream(scratch.path() / "bad", std::ios::binary) << "ok\n\xFF";
  EXPECT_EQ(read_utf8_file(scratch.path() / "good"), "caf\xC3\xA9\n");
  try {
    read_utf8_file(scratch.path() / "bad");
    ADD_FAILURE() << "no error for ill-formed text";
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(),
                 "'utf-8' codec can't decode byte 0xff in position 3: invalid start byte");
  }
  EXPECT_THROW(read_utf8_file(scratch.path() / "missing"), OsError);
}

}  // namespace
}  // namespace tolve
