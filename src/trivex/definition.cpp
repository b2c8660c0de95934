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

constexpr uint32_t kNotRecorded = 0xFFFFFFFFu;

// FNV-1a over the name as the file holds it.
uint32_t hashOf(const char* name) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < kMaxNameChars && name[i] != 0; ++i)
    hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return hash;
}

// Where `name` is in the record, or kNotRecorded.
uint32_t indexOf(const Definitions& d, const char* name) {
  if (d.slotCount == 0) return kNotRecorded;
  for (uint32_t slot = hashOf(name) & (d.slotCount - 1);; slot = (slot + 1) & (d.slotCount - 1)) {
    const uint32_t entry = d.slots[slot];
    if (entry == 0) return kNotRecorded;
    if (sameName(d.names[entry - 1], name)) return entry - 1;
  }
}

void insertSlot(uint32_t* slots, uint32_t slotCount, const char* name, uint32_t index) {
  uint32_t slot = hashOf(name) & (slotCount - 1);
  while (slots[slot] != 0) slot = (slot + 1) & (slotCount - 1);
  slots[slot] = index + 1;
}

// Room for one more name, in the list and in its index at most half full;
// false, changing nothing, when the memory cannot be had.
bool makeRoom(Definitions& d) {
  if (d.count == d.capacity) {
    const uint32_t capacity = d.capacity == 0 ? 32 : d.capacity * 2;
    auto* grown = static_cast<Name*>(std::realloc(d.names, sizeof(Name) * capacity));
    if (grown == nullptr) return false;
    d.names = grown;
    d.capacity = capacity;
  }
  if (2 * (uint64_t{d.count} + 1) > d.slotCount) {
    const uint32_t slotCount = d.slotCount == 0 ? 64 : d.slotCount * 2;
    auto* slots = static_cast<uint32_t*>(std::calloc(slotCount, sizeof(uint32_t)));
    if (slots == nullptr) return false;
    for (uint32_t i = 0; i < d.count; ++i) insertSlot(slots, slotCount, d.names[i].text, i);
    std::free(d.slots);
    d.slots = slots;
    d.slotCount = slotCount;
  }
  return true;
}

bool copiedMaterial(const Definitions& d, const char* name) {
  for (int i = 0; i < d.copiedCount; ++i)
    if (sameName(d.copied[i], name)) return true;
  return false;
}

uint16_t countDefinition(const char* name) {
  Definitions& d = state().definitions;
  if (indexOf(d, name) != kNotRecorded) return 0;  // each name is defined once
  if (!makeRoom(d)) return 0;
  setName(d.names[d.count], name, kMaxNameChars);
  insertSlot(d.slots, d.slotCount, name, d.count);
  ++d.count;
  d.bytes += definitionSize(name);
  return 1;
}

uint16_t writeDefinitionAgain(const char* name, uint32_t ambient, uint32_t diffuse,
                              uint32_t specular, uint16_t shininess) {
  LibraryState& s = state();
  Definitions& d = s.definitions;
  if (!s.headerWritten) return 0;
  const uint32_t index = indexOf(d, name);
  // Defined before in this pass: refused in the sizing pass as well.
  if (index < d.repeated) return 0;
  if (index != d.repeated) {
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
  std::free(d.slots);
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
