// Whole files read into memory, and new files written whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tolve {

// The bytes of the file, read to its end; OsError (with errno and the path)
// when it cannot be opened or read.
std::string read_file(const std::filesystem::path& path);

// The file as UTF-8 text, refused as Python's reader refuses it: ValueError
// with the decoder's message when a byte sequence is ill-formed.
std::string read_utf8_file(const std::filesystem::path& path);

// Refuses `text` bound for a UTF-8 file as Python's encoder refuses it:
// UnicodeEncodeError when it is not well-formed UTF-8.
void check_utf8_encodable(const std::string& text);

// Creates the file `path` with the process's default permissions (a dangling
// link there is followed, as by open()) and writes into it what `content`
// returns, asked for only once the file exists. Throws OsError. When
// anything fails once the file is created (the content cannot be made, the
// disk fills up), the file is removed before the error propagates: no
// partial file is left that a later run would take as finished.
void create_file(const std::filesystem::path& path, const std::function<std::string()>& content);

}  // namespace tolve
