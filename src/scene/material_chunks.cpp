// A walk over the chunk headers of a .3DS file; no chunk body is read.
//
// The file is untrusted: a chunk counts only when it lies inside its parent
// and the file. The main chunk and the editor data may claim to run past
// the end of the file (a file cut short, or a writer that never went back to
// fill in the length); they then end where the file ends.
#include "scene/material_chunks.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zelto {
namespace {

constexpr uint16_t kMainChunk = 0x4D4D;
constexpr uint16_t kEditorData = 0x3D3D;
constexpr uint16_t kMaterialEntry = 0xAFFF;
constexpr uint16_t kViewportLayout = 0x7001;
constexpr uint64_t kHeaderBytes = 6;

struct Header {
  uint16_t Id = 0;
  uint64_t Start = 0, End = 0;
};

bool ReadHeader(std::ifstream& in, uint64_t at, uint64_t limit, Header& header) {
  if (at + kHeaderBytes > limit) return false;
  unsigned char bytes[kHeaderBytes];
  in.clear();
  in.seekg(std::streamoff(at));
  if (!in.read(reinterpret_cast<char*>(bytes), kHeaderBytes)) return false;
  const uint32_t length = uint32_t(bytes[2]) | uint32_t(bytes[3]) << 8 | uint32_t(bytes[4]) << 16 |
                          uint32_t(bytes[5]) << 24;
  header.Id = uint16_t(bytes[0] | bytes[1] << 8);
  header.Start = at;
  header.End = at + length;
  return length >= kHeaderBytes;
}

// An enclosing chunk of kind `id` at `at`; one running past the end of the
// file ends there.
bool ReadEnclosing(std::ifstream& in, uint64_t at, uint64_t limit, uint64_t fileSize, uint16_t id,
                   Header& header) {
  if (!ReadHeader(in, at, limit, header) || header.Id != id) return false;
  if (header.End > limit) {
    if (limit != fileSize) return false;
    header.End = fileSize;
  }
  return true;
}

void WalkEditorData(std::ifstream& in, const Header& editor, MaterialChunks& found) {
  Header child;
  for (uint64_t at = editor.Start + kHeaderBytes; at < editor.End; at = child.End) {
    if (!ReadHeader(in, at, editor.End, child) || child.End > editor.End) return;
    if (child.Id == kMaterialEntry) found.Material = true;
    if (child.Id == kViewportLayout) found.Viewport = true;
  }
}

}  // namespace

MaterialChunks FindMaterialChunks(const std::string& path) {
  MaterialChunks found;
  // Opening a pipe or a device for reading could block.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return found;
  std::ifstream in(path, std::ios::binary);
  if (!in) return found;
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end <= 0) return found;
  const uint64_t size = uint64_t(end);
  Header main;
  if (!ReadEnclosing(in, 0, size, size, kMainChunk, main)) return found;
  Header child;
  for (uint64_t at = kHeaderBytes; at < main.End; at = child.End) {
    if (ReadEnclosing(in, at, main.End, size, kEditorData, child)) {
      WalkEditorData(in, child, found);
      continue;
    }
    if (!ReadHeader(in, at, main.End, child) || child.End > main.End) break;
  }
  return found;
}

}  // namespace zelto
