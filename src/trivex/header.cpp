// Trivex file header: the main and editor data chunks around the material
// definitions and the objects, with the chunks captured by LOADMATERIAL
// copied in front of them.
#include "chunk_writer.h"

namespace trivex {
namespace {

constexpr uint32_t kVersionChunk = 10;
constexpr uint32_t kFormatVersion = 3;
// Main chunk header plus the file version chunk.
constexpr uint64_t kMainOverhead = kChunkHeaderBytes + kVersionChunk;

}  // namespace

uint64_t copiedBytes(const MaterialTable* table, int32_t count) {
  if (table == nullptr || count <= 0 || count > MaterialTable::kCapacity) return 0;
  uint64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += table->entries[i].length;
  return total;
}

}  // namespace trivex

using namespace trivex;

extern "C" TRIVEX_API uint16_t WRITE3DSHEADER(const MaterialTable* handle, int32_t count) {
  LibraryState& s = state();
  if (!fileOpen() || s.sizeCounter == 0) return 0;
  const MaterialTable* table = resolveTable(handle);
  const uint64_t copied = copiedBytes(table, count);
  noteCopiedMaterials(copied > 0 ? table : nullptr, count);
  const uint64_t main = s.sizeCounter + copied + definitionBytes() + kHeaderOverhead;
  const uint64_t editor = main - kMainOverhead;
  if (main > kLargestLength) {
    // Only reachable when a bigger table was loaded after the file was
    // opened. Lengths that wrapped would make the whole file unreadable, so
    // the file gets nothing at all and the close reports the failure.
    s.out.failed = true;
    return 0;
  }
  Sink& out = s.out;
  writeChunkHeader(out, kMain, static_cast<uint32_t>(main));
  writeChunkHeader(out, kFileVersion, kVersionChunk);
  writeU32(out, kFormatVersion);
  writeChunkHeader(out, kEditorData, static_cast<uint32_t>(editor));
  writeChunkHeader(out, kMeshVersion, kVersionChunk);
  writeU32(out, kFormatVersion);
  if (copied > 0) {
    for (int32_t i = 0; i < count; ++i) {
      const MaterialTable::Entry& entry = table->entries[i];
      if (entry.chunk != nullptr) writeBytes(out, entry.chunk, entry.length);
    }
  }
  s.headerWritten = true;
  return 1;
}
