// Trivex material definitions: the material entry chunk (name, ambient,
// diffuse and specular colour, shininess) that gives a material named by the
// meshes its colours, written between the header and the objects.
//
// The sizing pass records each accepted name; the writing pass checks every
// call against that record, so that the lengths the header wrote stay true
// and a material copied by WRITE3DSHEADER is skipped in both passes' sums.
#include <cstdlib>

#include "chunk_writer.h"

namespace trivex {
namespace {

constexpr uint32_t kColourChunk = 15;      // colour chunk holding a 24-bit colour chunk
constexpr uint32_t kPercentChunk = 14;     // shininess chunk holding a percentage chunk
constexpr uint16_t kLargestPercent = 100;  // shininess is a percentage

uint32_t definitionSize(const char* name) {
  return kChunkHeaderBytes + kChunkHeaderBytes + nameBytes(name) + 3 * kColourChunk + kPercentChunk;
}

void writeColour(Sink& out, uint16_t id, uint32_t colour) {
  writeChunkHeader(out, id, kColourChunk);
  writeChunkHeader(out, kColour24, kColourChunk - kChunkHeaderBytes);
  unsigned char* at = reserve(out, 3);
  at[0] = static_cast<unsigned char>(colour >> 16);
  at[1] = static_cast<unsigned char>(colour >> 8);
  at[2] = static_cast<unsigned char>(colour);
}

void writeDefinition(Sink& out, const char* name, uint32_t ambient, uint32_t diffuse,
                     uint32_t specular, uint16_t shininess) {
  writeChunkHeader(out, kMaterialEntry, definitionSize(name));
  writeChunkHeader(out, kMaterialName, kChunkHeaderBytes + nameBytes(name));
  writeName(out, name);
  writeColour(out, kMaterialAmbient, ambient);
  writeColour(out, kMaterialDiffuse, diffuse);
  writeColour(out, kMaterialSpecular, specular);
  writeChunkHeader(out, kMaterialShininess, kPercentChunk);
  writeChunkHeader(out, kPercentage, kPercentChunk - kChunkHeaderBytes);
  writeU16(out, shininess);
}

// Whether `name` is one of the first `count` recorded names.
bool recordedAmong(const Definitions& d, uint32_t count, const char* name) {
  for (uint32_t i = 0; i < count; ++i)
    if (sameName(d.names[i], name)) return true;
  return false;
}

bool copiedMaterial(const Definitions& d, const char* name) {
  for (int i = 0; i < d.copiedCount; ++i)
    if (sameName(d.copied[i], name)) return true;
  return false;
}

bool record(Definitions& d, const char* name) {
  if (d.count == d.capacity) {
    const uint32_t capacity = d.capacity == 0 ? 32 : d.capacity * 2;
    auto* grown = static_cast<Name*>(std::realloc(d.names, sizeof(Name) * capacity));
    if (grown == nullptr) return false;
    d.names = grown;
    d.capacity = capacity;
  }
  setName(d.names[d.count++], name, kMaxNameChars);
  d.bytes += definitionSize(name);
  return true;
}

uint16_t countDefinition(const char* name) {
  Definitions& d = state().definitions;
  if (recordedAmong(d, d.count, name)) return 0;  // each name is defined once
  return record(d, name) ? 1 : 0;
}

uint16_t writeDefinitionAgain(const char* name, uint32_t ambient, uint32_t diffuse,
                              uint32_t specular, uint16_t shininess) {
  LibraryState& s = state();
  Definitions& d = s.definitions;
  if (!s.headerWritten) return 0;
  // Refused in the sizing pass as well, so the record does not hold it.
  if (recordedAmong(d, d.repeated, name)) return 0;
  if (d.repeated == d.count || !sameName(d.names[d.repeated], name)) {
    // Not the call the sizing pass counted here: the lengths already written
    // cannot describe this file any more.
    s.out.failed = true;
    return 0;
  }
  ++d.repeated;
  if (!copiedMaterial(d, name)) writeDefinition(s.out, name, ambient, diffuse, specular, shininess);
  return 1;
}

}  // namespace

void beginObjects() {
  LibraryState& s = state();
  if (s.objectsBegun) return;
  s.objectsBegun = true;
  if (fileOpen() && s.definitions.repeated != s.definitions.count) s.out.failed = true;
}

void clearDefinitions() {
  Definitions& d = state().definitions;
  std::free(d.names);
  d = Definitions{};
}

uint64_t definitionBytes() {
  const Definitions& d = state().definitions;
  return d.bytes - d.skippedBytes;
}

void noteCopiedMaterials(const MaterialTable* table, int32_t count) {
  Definitions& d = state().definitions;
  d.copiedCount = 0;
  d.skippedBytes = 0;
  for (int32_t i = 0; table != nullptr && i < count; ++i) {
    const Name& material = table->entries[i].material;
    if (material.text[0] != 0) d.copied[d.copiedCount++] = material;
  }
  for (uint32_t i = 0; i < d.count; ++i)
    if (copiedMaterial(d, d.names[i].text)) d.skippedBytes += definitionSize(d.names[i].text);
}

}  // namespace trivex

using namespace trivex;

extern "C" TRIVEX_API uint16_t WRITE3DSMATERIAL(const char* name, uint32_t ambient,
                                                uint32_t diffuse, uint32_t specular,
                                                uint16_t shininessPercent) {
  if (name == nullptr || name[0] == 0 || shininessPercent > kLargestPercent) return 0;
  if (state().objectsBegun) return 0;
  if (!fileOpen()) return countDefinition(name);
  return writeDefinitionAgain(name, ambient, diffuse, specular, shininessPercent);
}
