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

void writePoint(Sink& out, const float* point) {
  unsigned char* at = reserve(out, 12);
  storeReal(at, point[0]);
  storeReal(at + 4, point[1]);
  storeReal(at + 8, point[2]);
}

float component(uint32_t colour, int shift) {
  return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

void writeColourChunk(Sink& out, uint16_t id, uint32_t colour) {
  writeChunkHeader(out, id, kColourChunk);
  writeReal(out, component(colour, 16));
  writeReal(out, component(colour, 8));
  writeReal(out, component(colour, 0));
}

void writeRealChunk(Sink& out, uint16_t id, float value) {
  writeChunkHeader(out, id, kRealChunk);
  writeReal(out, value);
}

// Writes the named object and the common part of the light chunk; the
// spotlight adds its own sub-chunk of `spotBytes` after it.
void writeLightStart(Sink& out, const char* name, const float* position, uint32_t colour,
                     uint32_t spotBytes) {
  const uint32_t light = kLightChunk + spotBytes;
  writeChunkHeader(out, kNamedObject, kChunkHeaderBytes + nameBytes(name) + light);
  writeName(out, name);
  writeChunkHeader(out, kLight, light);
  writePoint(out, position);
  writeColourChunk(out, kColourReals, colour);
  writeRealChunk(out, kLightMultiplier, 1.0f);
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
  writeLightStart(state().out, name, position, colour, 0);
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
  Sink& out = state().out;
  writeLightStart(out, name, position, colour, spot);
  writeChunkHeader(out, kSpotlight, spot);
  writePoint(out, target);
  writeReal(out, static_cast<float>(hotspot));
  writeReal(out, static_cast<float>(falloff));
  writeRealChunk(out, kSpotRoll, 0.0f);
  if (shadowed != 0) writeEmptyChunk(out, kSpotShadowed);
  writeRealChunk(out, kRayTraceBias, 1.0f);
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
  Sink& out = state().out;
  writeChunkHeader(out, kSolidBackground, kSolidBackgroundChunk);
  writeColourChunk(out, kColourReals, colour);
  writeColourChunk(out, kLinearColourReals, colour);
  writeEmptyChunk(out, kUseSolidBackground);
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
  Sink& out = state().out;
  writeChunkHeader(out, kBackgroundBitmap, bitmap);
  writeName(out, fileName);
  writeEmptyChunk(out, kUseBackgroundBitmap);
  return 1;
}

}  // extern "C"
