// Scratch directories and whole-file helpers for tests.
#pragma once
#include <string>
#include <vector>

struct TempDir {
  char path[1024];
};

// Makes a fresh directory under the system's temporary directory.
void make_temp_dir(TempDir& dir);
// Removes it with everything in it (write bits restored first).
void remove_temp_dir(TempDir& dir);
// The whole file, or "" when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// The text's lines split at CR LF (a last line without its line end shows as a line).
std::vector<std::string> crlf_lines(const std::string& text);
// The entries of a directory whose names equal name ignoring case, sorted: which files a name
// reaches, on a file system that tells case apart or on one that does not.
std::vector<std::string> entries_named(const std::string& dir, const std::string& name);
