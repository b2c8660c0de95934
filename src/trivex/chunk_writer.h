// Trivex internals: the process-wide writer state and the ids and sizes
// every chunk family uses. Not part of the public interface; only the
// library's own sources include it.
#ifndef TRIVEX_CHUNK_WRITER_H
#define TRIVEX_CHUNK_WRITER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "byte_sink.h"
#include "file_writer.h"
#include "trivex.h"

namespace trivex {

// Chunk ids the library writes or looks for.
enum ChunkId : uint16_t {
  kMain = 0x4D4D,
  kFileVersion = 0x0002,
  kEditorData = 0x3D3D,
  kMeshVersion = 0x3D3E,
  kColourReals = 0x0010,
  kLinearColourReals = 0x0013,
  kBackgroundBitmap = 0x1100,
  kUseBackgroundBitmap = 0x1101,
  kSolidBackground = 0x1200,
  kUseSolidBackground = 0x1201,
  kNamedObject = 0x4000,
  kCastsNoShadows = 0x4012,
  kReceivesNoShadows = 0x4017,
  kTriangleMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kFaceMaterialGroup = 0x4130,
  kSmoothingGroups = 0x4150,
  kLight = 0x4600,
  kSpotlight = 0x4610,
  kSpotShadowed = 0x4630,
  kSpotRoll = 0x4656,
  kRayTraceBias = 0x4658,
  kLightMultiplier = 0x465B,
  kViewportLayout = 0x7001,
  kMaterialName = 0xA000,
  kMaterialAmbient = 0xA010,
  kMaterialDiffuse = 0xA020,
  kMaterialSpecular = 0xA030,
  kMaterialShininess = 0xA040,
  kMaterialEntry = 0xAFFF,
  kColour24 = 0x0011,
  kPercentage = 0x0030,
};

// A name as the file holds it: at most kMaxNameChars characters, then zero.
struct Name {
  char text[kMaxNameChars + 1];
};

}  // namespace trivex

// The captured chunks of one LOADMATERIAL call. The program never sees this
// block's address, only the table's handle (see tableHandle).
struct MaterialTable {
  static constexpr int kCapacity = 4;
  struct Entry {
    unsigned char* chunk;  // whole captured chunk, 6-byte header included
    uint32_t length;       // equal to the length field in that header
    // For a material entry, the name its name chunk holds; empty otherwise.
    trivex::Name material;
  };
  Entry entries[kCapacity];  // unused entries stay null and 0
  uint16_t count;
};

namespace trivex {
inline constexpr uint64_t kLargestLength = 0xFFFFFFFFu;
// Bytes WRITE3DSHEADER puts around the object chunks besides the copied ones.
inline constexpr uint64_t kHeaderOverhead = 32;
inline constexpr size_t kOutputBufferBytes = size_t{1} << 20;

// The material definitions (WRITE3DSMATERIAL) of one export. The sizing pass
// records each accepted name in call order; the writing pass must repeat
// them in that order, since the header's lengths already count them.
struct Definitions {
  Name* names;  // malloc'd, `capacity` slots
  uint32_t count;
  uint32_t capacity;
  // An open-addressing index of `names` (index + 1, 0 for a free slot), so
  // that many definitions cost no more than a few compares each.
  uint32_t* slots;  // calloc'd, `slotCount` (a power of two) entries
  uint32_t slotCount;
  uint64_t bytes;     // size of all recorded definitions
  uint32_t repeated;  // writing pass: how many came again so far
  // Set by WRITE3DSHEADER: the names of the copied materials, which take
  // priority over a definition of the same name, and what skipping those
  // definitions takes off `bytes`.
  Name copied[MaterialTable::kCapacity];
  int copiedCount;
  uint64_t skippedBytes;
};

struct LibraryState {
  char outputPath[TRIVEX_MAX_PATH + 1];  // empty exactly when no file is open
  // The open file's sink: its room is handed to write(2) whenever it fills
  // and at close, so a scene costs a few large writes however many fields
  // it has.
  Sink out;
  // The thread that writes the sink's full blocks while the next one fills;
  // null while no file is open, or when no thread could be started (the
  // blocks are then written on the caller's thread).
  FileWriter* writer;
  // Sum of the counted object sizes. Wider than the format's u32 so that a
  // scene past 4 GiB is seen as such instead of wrapping to a small total;
  // it saturates at kCounterCeiling.
  uint64_t sizeCounter;
  bool solidBackgroundWritten;
  bool bitmapBackgroundWritten;
  MaterialTable* table;  // the latest LOADMATERIAL result, or null
  // The address LOADMATERIAL returned for `table`, null without one. It is
  // not the table's block: a released block and the next one often share an
  // address, so the handle comes from the call's generation instead.
  MaterialTable* tableHandle;
  uint32_t tableGeneration;  // LOADMATERIAL calls that made a table
  Definitions definitions;
  bool headerWritten;  // in the writing pass, once WRITE3DSHEADER succeeded
  bool objectsBegun;   // an object or background call came in this pass
};

inline constexpr uint64_t kCounterCeiling = kLargestLength + 1;

LibraryState& state();

inline bool fileOpen() {
  return state().outputPath[0] != '\0';
}

// Adds one object's size in the sizing pass.
inline void addToCounter(uint64_t bytes) {
  uint64_t& counter = state().sizeCounter;
  counter = (bytes >= kCounterCeiling - counter) ? kCounterCeiling : counter + bytes;
}

// Reads a u16 that the caller laid out in its own memory, at any alignment.
inline uint16_t loadU16(const unsigned char* at) {
  uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline float loadReal(const unsigned char* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Copies at most kMaxNameChars characters of `text`, stopping at a zero.
inline void setName(Name& name, const char* text, size_t available) {
  const size_t chars = strnlen(text, available < kMaxNameChars ? available : kMaxNameChars);
  std::memcpy(name.text, text, chars);
  name.text[chars] = 0;
}

// Whether `text` as the file would hold it (cut at kMaxNameChars) is `name`.
inline bool sameName(const Name& name, const char* text) {
  return std::strncmp(name.text, text, kMaxNameChars) == 0;
}

// Called by every object and background call: the material definitions of
// this pass end here. In the writing pass, definitions the sizing pass
// counted but that did not come again leave the header's lengths wrong, so
// the file is marked failed.
void beginObjects();

// Forgets the material definitions of the last pass and frees their list.
void clearDefinitions();

// Bytes the material definitions add to the editor data in the writing pass.
uint64_t definitionBytes();

// Takes note of the materials WRITE3DSHEADER copies (`count` entries of a
// resolved `table`, or none for null) and of what skipping their
// definitions saves.
void noteCopiedMaterials(const MaterialTable* table, int32_t count);

// The table a handle from LOADMATERIAL stands for: the latest table for the
// latest handle, null for any other address, which may be that of a
// released table.
const MaterialTable* resolveTable(const MaterialTable* handle);

// Sum of the lengths WRITE3DSHEADER would copy from `table` (a resolved
// table, or null) for `count`.
uint64_t copiedBytes(const MaterialTable* table, int32_t count);

// Frees the latest table and its blocks.
void releaseTable();

}  // namespace trivex

#endif  // TRIVEX_CHUNK_WRITER_H
