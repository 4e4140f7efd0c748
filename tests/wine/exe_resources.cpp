/*
 * Decodes the bytes of a version resource into a VersionResource. read_version_resource checks the
 * root node and its fixed block, then walks three nested levels of children: the blocks, the
 * string tables and the strings. Each level calls node_at, which checks a node against its
 * parent's end and locates its key, value and children, and each level resumes at the aligned end
 * of the node just read. The first error text ends the walk.
 */
#include "tests/wine/exe_resources.h"

#include <cstring>

namespace {

// One node of the tree: wLength, wValueLength, wType, a NUL-ended UTF-16 key, padding to four
// bytes, the value, padding, then the children up to wLength.
struct Reader {
  const std::string& b;
  uint16_t word(size_t at) const {
    // The casts to uint8_t matter where char is signed: a byte such as 0xBD would otherwise extend
    // its sign over the high byte.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  }
  uint32_t dword(size_t at) const { return word(at) | static_cast<uint32_t>(word(at + 2)) << 16; }
};

size_t align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// UTF-16LE from at, up to a NUL or end; the position after the NUL in *after.
std::string utf16(const Reader& r, size_t at, size_t end, size_t* after) {
  std::string s;
  while (at + 1 < end) {
    uint32_t c = r.word(at);
    at += 2;
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && at + 1 < end) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (r.word(at) - 0xDC00);
      at += 2;
    }
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  if (after) *after = at;
  return s;
}

struct Node {
  size_t start, end;      // of the whole node
  uint16_t value_length;  // in words for text (type 1), bytes for binary (type 0)
  uint16_t type;
  std::string key;
  size_t value;           // where the value starts
  size_t children;        // where the children start
};

std::string node_at(const Reader& r, size_t at, size_t limit, Node& n) {
  if (at + 6 > limit) return "a node runs past its parent";
  uint16_t length = r.word(at);
  // The minimum of 6 also keeps the caller's loops moving, as a length of 0 would return them to
  // the same node.
  if (length < 6 || at + length > limit) return "a node's length is wrong";
  n.start = at;
  n.end = at + length;
  n.value_length = r.word(at + 2);
  n.type = r.word(at + 4);
  size_t after = 0;
  n.key = utf16(r, at + 6, n.end, &after);
  // Offsets count from the start of the resource: the root's key ends at 6 + 32 = 38, so its value
  // starts at 40 and, with 52 bytes, its children at 92.
  n.value = align4(after);
  size_t value_bytes = n.type == 1 ? n.value_length * 2u : n.value_length;
  n.children = align4(n.value + value_bytes);
  if (n.value + value_bytes > n.end) return "the value of " + n.key + " runs past its node";
  return "";
}

}  // namespace

std::string read_version_resource(const std::string& bytes, VersionResource& out) {
  Reader r{bytes};
  Node root{};
  std::string e = node_at(r, 0, bytes.size(), root);
  if (!e.empty()) return e;
  if (root.key != "VS_VERSION_INFO") return "the root is \"" + root.key + "\", not VS_VERSION_INFO";
  if (root.value_length != 52 || r.dword(root.value) != 0xFEEF04BDu) return "no VS_FIXEDFILEINFO";
  // From here out is being filled, so an error in a later node leaves it partly set.
  out.file_version_ms = r.dword(root.value + 8);
  out.file_version_ls = r.dword(root.value + 12);
  out.product_version_ms = r.dword(root.value + 16);
  out.product_version_ls = r.dword(root.value + 20);
  out.file_type = r.dword(root.value + 36);
  for (size_t at = root.children; at + 6 <= root.end;) {
    Node info{};
    if (!(e = node_at(r, at, root.end, info)).empty()) return e;
    if (info.key == "StringFileInfo") {
      for (size_t t = info.children; t + 6 <= info.end;) {
        Node table{};
        if (!(e = node_at(r, t, info.end, table)).empty()) return e;
        for (size_t s = table.children; s + 6 <= table.end;) {
          Node str{};
          if (!(e = node_at(r, s, table.end, str)).empty()) return e;
          // A key found in two tables keeps the value read last.
          out.strings[str.key] = utf16(r, str.value, str.value + str.value_length * 2u, nullptr);
          s = align4(str.end);
        }
        t = align4(table.end);
      }
    }
    at = align4(info.end);
  }
  return "";
}
