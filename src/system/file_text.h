// Whole files read into memory.
#pragma once

#include <filesystem>
#include <string>

namespace tolve {

// The bytes of the file, read to its end; OsError (with errno and the path)
// when it cannot be opened or read.
std::string read_file(const std::filesystem::path& path);

// The file as UTF-8 text, refused as Python's reader refuses it: ValueError
// with the decoder's message when a byte sequence is ill-formed.
std::string read_utf8_file(const std::filesystem::path& path);

}  // namespace tolve
