// The packed vertex and face blocks every atom and bond instance is copied
// from, with their accessors.
//
// The blocks have exactly the layout the Trivex library reads (trivex.h):
//   vertex list: u16 count, then count x (float x, y, z)
//   face list:   u16 count, then count records, packed
//     simple face (6 bytes): u16 a, b, c
//     full face   (9 bytes): u16 a, b, c; u8 edge flags; u16 smoothing group
// Face vertex numbers count from 0 as in the file; the accessors number
// vertices and faces from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto {

// Edge-flag bits of a full face, in the bit order of the .3DS face flags.
constexpr uint8_t EdgeAB = 0x04;
constexpr uint8_t EdgeBC = 0x02;
constexpr uint8_t EdgeCA = 0x01;

constexpr size_t kSimpleFaceBytes = 6;
constexpr size_t kFullFaceBytes = 9;
constexpr uint32_t kMaxBlockCount = 65535;  // counts are u16

// A vertex block. The storage begins two bytes before the block, so that the
// coordinates, which follow the two count bytes, are aligned floats.
// Empty storage is the null block.
struct VertexList {
  std::vector<float> Storage;

  bool IsNull() const { return Storage.empty(); }
  uint16_t Count() const;
  const void* Block() const;  // what the library reads; null for the null block
  float* Coordinates() { return Storage.data() + 1; }
  const float* Coordinates() const { return Storage.data() + 1; }
};

// A face block of simple or full face records. Empty bytes are the null block.
struct FaceList {
  std::vector<unsigned char> Bytes;
  bool FullFaces = false;

  bool IsNull() const { return Bytes.empty(); }
  uint16_t Count() const;
  const void* Block() const { return Bytes.empty() ? nullptr : Bytes.data(); }
};

struct SimpleFace {
  uint16_t A = 0, B = 0, C = 0;
};

struct FullFace {
  uint16_t A = 0, B = 0, C = 0;
  uint16_t Smoothing = 0;
  bool AB = false, BC = false, CA = false;  // edge visibility
};

// Block accessors. The New functions give the null block when the heap
// refuses; Set and Get are false for the null block or a number past the count.
VertexList NewVertexList(uint16_t count);
FaceList NewSimpleFaceList(uint16_t count);
FaceList NewFullFaceList(uint16_t count);
void FreeVertexList(VertexList& list);
void FreeFaceList(FaceList& list);
VertexList CopyVertexList(const VertexList& list);
bool CopyVerticesInto(const VertexList& source, VertexList& destination);
bool SetVertex(VertexList& list, uint32_t k, float x, float y, float z);
bool GetVertex(const VertexList& list, uint32_t k, float& x, float& y, float& z);
bool SetSimpleFace(FaceList& list, uint32_t k, const SimpleFace& face);
bool GetSimpleFace(const FaceList& list, uint32_t k, SimpleFace& face);
bool SetFullFace(FaceList& list, uint32_t k, const FullFace& face);
bool GetFullFace(const FaceList& list, uint32_t k, FullFace& face);

}  // namespace zelto
