// Trivex mesh objects: one named object holding a triangle mesh (vertices,
// faces, material group, smoothing groups) and its shadow options.
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "chunk_writer.h"

namespace trivex {
namespace {

constexpr size_t kVertexBytes = 12;
constexpr size_t kSimpleFaceBytes = 6;
constexpr size_t kFullFaceBytes = 9;
constexpr uint16_t kAllEdgesVisible = 7;

// Chunk lengths of one mesh object, all derived from its arguments alone so
// that both passes agree on them.
struct MeshLayout {
  uint32_t vertices;       // v
  uint32_t faces;          // f
  uint64_t vertexChunk;    // P, 0 without vertices
  uint64_t materialChunk;  // G, 0 without faces or material
  uint64_t faceChunk;      // F, 0 without faces
  uint64_t meshChunk;      // T
  uint64_t shadowBytes;    // X
  uint64_t namedObject;    // the whole object
};

bool castsNoShadows(uint16_t mode) {
  return mode == 1 || mode == 3;
}
bool receivesNoShadows(uint16_t mode) {
  return mode == 2 || mode == 3;
}

MeshLayout layoutOf(const char* name, uint16_t vertices, uint16_t faces, const char* material,
                    uint16_t shadowMode) {
  MeshLayout l{};
  l.vertices = vertices;
  l.faces = faces;
  l.vertexChunk = vertices > 0 ? 8 + kVertexBytes * uint64_t{vertices} : 0;
  if (faces > 0) {
    if (material != nullptr) l.materialChunk = 6 + nameBytes(material) + 2 + 2 * uint64_t{faces};
    l.faceChunk = 8 + 8 * uint64_t{faces} + l.materialChunk + 6 + 4 * uint64_t{faces};
  }
  l.meshChunk = kChunkHeaderBytes + l.vertexChunk + l.faceChunk;
  l.shadowBytes = (castsNoShadows(shadowMode) ? 6 : 0) + (receivesNoShadows(shadowMode) ? 6 : 0);
  l.namedObject = kChunkHeaderBytes + nameBytes(name) + l.meshChunk + l.shadowBytes;
  return l;
}

// One bit from a smoothing-group number 1..32; anything outside clamps to
// the nearest group the way the number reads as a signed 16-bit value.
uint32_t smoothingBits(uint16_t group) {
  int index = static_cast<int16_t>(static_cast<uint16_t>(group - 1));
  if (index < 0) index = 0;
  if (index > 31) index = 31;
  return uint32_t{1} << index;
}

void writeVertices(Sink& out, const unsigned char* points, uint32_t count, uint32_t length) {
  writeChunkHeader(out, kVertexList, length);
  writeU16(out, static_cast<uint16_t>(count));
  // The caller's floats are already the file's little-endian reals.
  if constexpr (std::endian::native == std::endian::little) {
    writeBytes(out, points, size_t{count} * kVertexBytes);
    return;
  }
  writeRecords(out, count, kVertexBytes, [points](uint32_t i, unsigned char* at) {
    const unsigned char* point = points + size_t{i} * kVertexBytes;
    storeReal(at, loadReal(point));
    storeReal(at + 4, loadReal(point + 4));
    storeReal(at + 8, loadReal(point + 8));
  });
}

void writeFaceRecords(Sink& out, const unsigned char* records, uint32_t count, bool simple) {
  const size_t stride = simple ? kSimpleFaceBytes : kFullFaceBytes;
  writeRecords(out, count, 8, [=](uint32_t i, unsigned char* at) {
    const unsigned char* face = records + size_t{i} * stride;
    storeU16(at, loadU16(face));
    storeU16(at + 2, loadU16(face + 2));
    storeU16(at + 4, loadU16(face + 4));
    storeU16(at + 6, simple ? kAllEdgesVisible : face[6]);
  });
}

void writeMaterialGroup(Sink& out, const char* material, uint32_t faces, uint32_t length) {
  writeChunkHeader(out, kFaceMaterialGroup, length);
  writeName(out, material);
  writeU16(out, static_cast<uint16_t>(faces));
  writeRecords(out, faces, 2,
               [](uint32_t i, unsigned char* at) { storeU16(at, static_cast<uint16_t>(i)); });
}

void writeSmoothingGroups(Sink& out, const unsigned char* records, uint32_t count, bool simple) {
  writeChunkHeader(out, kSmoothingGroups, static_cast<uint32_t>(6 + 4 * uint64_t{count}));
  writeRecords(out, count, 4, [=](uint32_t i, unsigned char* at) {
    storeU32(at, simple ? 1u : smoothingBits(loadU16(records + size_t{i} * kFullFaceBytes + 7)));
  });
}

void writeFaces(Sink& out, const unsigned char* records, bool simple, const char* material,
                const MeshLayout& l) {
  writeChunkHeader(out, kFaceList, static_cast<uint32_t>(l.faceChunk));
  writeU16(out, static_cast<uint16_t>(l.faces));
  writeFaceRecords(out, records, l.faces, simple);
  if (l.materialChunk > 0) {
    writeMaterialGroup(out, material, l.faces, static_cast<uint32_t>(l.materialChunk));
  }
  writeSmoothingGroups(out, records, l.faces, simple);
}

// The face chunk (face list, material group, smoothing groups) of the last
// face list written. A scene copies one template many times over, so the same
// face list comes with call after call: its bytes are made once and copied
// after that. Only the face list's contents and the material decide, never
// the caller's address.
struct FaceChunkCache {
  std::vector<unsigned char> source;  // the face list block, count included
  bool simple = false;
  bool hasMaterial = false;
  std::string material;
  std::vector<unsigned char> chunk;  // the bytes of the 0x4120 chunk
};

FaceChunkCache& faceChunkCache() {
  static FaceChunkCache cache;
  return cache;
}

bool cacheHolds(const FaceChunkCache& c, const unsigned char* block, size_t blockBytes, bool simple,
                const char* material) {
  return !c.chunk.empty() && c.simple == simple && c.hasMaterial == (material != nullptr) &&
         (material == nullptr || c.material.compare(0, std::string::npos, material,
                                                    strnlen(material, kMaxNameChars)) == 0) &&
         c.source.size() == blockBytes && std::memcmp(c.source.data(), block, blockBytes) == 0;
}

// Writes the face chunk through the cache: made in memory by writeFaces
// when the face list or material differs from the last one, then copied.
// False when the cache cannot be had (no memory), and nothing was written.
bool writeCachedFaces(Sink& out, const unsigned char* faceList, bool simple, const char* material,
                      const MeshLayout& l) {
  FaceChunkCache& c = faceChunkCache();
  const size_t blockBytes = 2 + size_t{l.faces} * (simple ? kSimpleFaceBytes : kFullFaceBytes);
  if (!cacheHolds(c, faceList, blockBytes, simple, material)) {
    try {
      // A memory sink needs room for its largest single reserve even when
      // the chunk is smaller.
      c.chunk.assign(l.faceChunk > kLargestReserve ? l.faceChunk : kLargestReserve, 0);
      c.source.assign(faceList, faceList + blockBytes);
      c.material.assign(material != nullptr ? material : "",
                        material != nullptr ? strnlen(material, kMaxNameChars) : 0);
    } catch (const std::bad_alloc&) {
      c = FaceChunkCache{};
      return false;
    }
    Sink memory = memorySink(c.chunk.data(), c.chunk.size());
    writeFaces(memory, faceList + 2, simple, material, l);
    if (memory.failed || memory.used != l.faceChunk) {
      c = FaceChunkCache{};
      return false;
    }
    c.chunk.resize(memory.used);
    c.simple = simple;
    c.hasMaterial = material != nullptr;
  }
  writeBytes(out, c.chunk.data(), c.chunk.size());
  return true;
}

}  // namespace
}  // namespace trivex

using namespace trivex;

extern "C" TRIVEX_API uint16_t WRITE3DSMESH(const char* name, const void* faces,
                                            const void* vertices, uint16_t simpleFaces,
                                            const char* material, uint16_t shadowMode) {
  if (name == nullptr || faces == nullptr || vertices == nullptr) return 0;
  const auto* faceList = static_cast<const unsigned char*>(faces);
  const auto* vertexList = static_cast<const unsigned char*>(vertices);
  const MeshLayout l = layoutOf(name, loadU16(vertexList), loadU16(faceList), material, shadowMode);
  beginObjects();
  if (!fileOpen()) {
    addToCounter(l.namedObject);
    return 1;
  }
  Sink& out = state().out;
  writeChunkHeader(out, kNamedObject, static_cast<uint32_t>(l.namedObject));
  writeName(out, name);
  writeChunkHeader(out, kTriangleMesh, static_cast<uint32_t>(l.meshChunk));
  if (l.vertices > 0)
    writeVertices(out, vertexList + 2, l.vertices, static_cast<uint32_t>(l.vertexChunk));
  if (l.faces > 0 && !writeCachedFaces(out, faceList, simpleFaces != 0, material, l))
    writeFaces(out, faceList + 2, simpleFaces != 0, material, l);
  if (castsNoShadows(shadowMode)) writeEmptyChunk(out, kCastsNoShadows);
  if (receivesNoShadows(shadowMode)) writeEmptyChunk(out, kReceivesNoShadows);
  return 1;
}
