// Trivex lights and backgrounds: omni lights, spotlights, and the one solid
// or bitmap background a file may carry.
#include "chunk_writer.h"

namespace trivex {
namespace {

constexpr uint32_t kColourChunk = 18;
constexpr uint32_t kRealChunk = 10;
constexpr uint32_t kLightChunk = 46;  // header, position, colour, multiplier
constexpr uint32_t kSpotChunk = 46;   // header, target, angles, roll, bias
constexpr uint32_t kSolidBackgroundChunk = 42;
constexpr uint32_t kSolidBackgroundBytes = kSolidBackgroundChunk + kChunkHeaderBytes;

void writePoint(const float* point) {
  unsigned char* at = reserve(12);
  storeReal(at, point[0]);
  storeReal(at + 4, point[1]);
  storeReal(at + 8, point[2]);
}

float component(uint32_t colour, int shift) {
  return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

void writeColourChunk(uint16_t id, uint32_t colour) {
  writeChunkHeader(id, kColourChunk);
  writeReal(component(colour, 16));
  writeReal(component(colour, 8));
  writeReal(component(colour, 0));
}

void writeRealChunk(uint16_t id, float value) {
  writeChunkHeader(id, kRealChunk);
  writeReal(value);
}

// Writes the named object and the common part of the light chunk; the
// spotlight adds its own sub-chunk of `spotBytes` after it.
void writeLightStart(const char* name, const float* position, uint32_t colour, uint32_t spotBytes) {
  const uint32_t light = kLightChunk + spotBytes;
  writeChunkHeader(kNamedObject, kChunkHeaderBytes + nameBytes(name) + light);
  writeName(name);
  writeChunkHeader(kLight, light);
  writePoint(position);
  writeColourChunk(kColourReals, colour);
  writeRealChunk(kLightMultiplier, 1.0f);
}

bool backgroundTaken() {
  return state().solidBackgroundWritten || state().bitmapBackgroundWritten;
}

}  // namespace
}  // namespace trivex

using namespace trivex;

extern "C" {

TRIVEX_API uint16_t WRITE3DSOMNILIGHT(const char* name, const float* position, uint32_t colour) {
  if (name == nullptr || position == nullptr) return 0;
  beginObjects();
  if (!fileOpen()) {
    addToCounter(kChunkHeaderBytes + nameBytes(name) + kLightChunk);
    return 1;
  }
  writeLightStart(name, position, colour, 0);
  return 1;
}

TRIVEX_API uint16_t WRITE3DSSPOTLIGHT(const char* name, const float* position, const float* target,
                                      uint32_t colour, uint16_t hotspot, uint16_t falloff,
                                      uint16_t shadowed) {
  if (name == nullptr || position == nullptr || target == nullptr) return 0;
  const uint32_t spot = kSpotChunk + (shadowed != 0 ? kChunkHeaderBytes : 0);
  beginObjects();
  if (!fileOpen()) {
    addToCounter(kChunkHeaderBytes + nameBytes(name) + kLightChunk + spot);
    return 1;
  }
  writeLightStart(name, position, colour, spot);
  writeChunkHeader(kSpotlight, spot);
  writePoint(target);
  writeReal(static_cast<float>(hotspot));
  writeReal(static_cast<float>(falloff));
  writeRealChunk(kSpotRoll, 0.0f);
  if (shadowed != 0) writeEmptyChunk(kSpotShadowed);
  writeRealChunk(kRayTraceBias, 1.0f);
  return 1;
}

TRIVEX_API uint16_t WRITE3DSCOLOR(uint32_t colour) {
  beginObjects();
  if (backgroundTaken()) return 1;
  state().solidBackgroundWritten = true;
  if (!fileOpen()) {
    addToCounter(kSolidBackgroundBytes);
    return 1;
  }
  writeChunkHeader(kSolidBackground, kSolidBackgroundChunk);
  writeColourChunk(kColourReals, colour);
  writeColourChunk(kLinearColourReals, colour);
  writeEmptyChunk(kUseSolidBackground);
  return 1;
}

TRIVEX_API uint16_t WRITE3DSBITMAP(const char* fileName) {
  if (backgroundTaken()) return 1;
  if (fileName == nullptr) return 0;
  beginObjects();
  state().bitmapBackgroundWritten = true;
  const uint32_t bitmap = kChunkHeaderBytes + nameBytes(fileName);
  if (!fileOpen()) {
    addToCounter(bitmap + kChunkHeaderBytes);
    return 1;
  }
  writeChunkHeader(kBackgroundBitmap, bitmap);
  writeName(fileName);
  writeEmptyChunk(kUseBackgroundBitmap);
  return 1;
}

}  // extern "C"
