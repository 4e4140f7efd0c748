// A reader of the version resource (VS_VERSIONINFO) that windres puts into an .exe, as
// wrestool --raw extracts it: the fixed file version and the strings of each string table.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct VersionResource {
  uint32_t file_version_ms = 0, file_version_ls = 0;        // VS_FIXEDFILEINFO, major << 16 | minor ...
  uint32_t product_version_ms = 0, product_version_ls = 0;
  uint32_t file_type = 0;                                   // VFT_APP is 1
  std::map<std::string, std::string> strings;               // key -> value, UTF-8, of every table
};

// Reads the resource's bytes. Returns "" with out filled, or what is wrong with them.
std::string read_version_resource(const std::string& bytes, VersionResource& out);
