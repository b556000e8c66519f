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

}  // namespace
}  // namespace tolve
