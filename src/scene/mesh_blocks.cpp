// Mesh block storage and accessors.
#include "scene/mesh_blocks.h"

#include <bit>
#include <cstring>
#include <new>

namespace zelto {

static_assert(std::endian::native == std::endian::little,
              "mesh blocks hold host floats; the library reads them little-endian");

namespace {

void PutU16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>(value >> 8);
}

uint16_t GetU16(const unsigned char* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

unsigned char* CountBytes(VertexList& list) {
  return reinterpret_cast<unsigned char*>(list.Storage.data()) + 2;
}

const unsigned char* CountBytes(const VertexList& list) {
  return reinterpret_cast<const unsigned char*>(list.Storage.data()) + 2;
}

FaceList NewFaceList(uint16_t count, bool fullFaces) {
  FaceList list;
  list.FullFaces = fullFaces;
  try {
    list.Bytes.assign(2 + size_t{count} * (fullFaces ? kFullFaceBytes : kSimpleFaceBytes), 0);
  } catch (const std::bad_alloc&) {
    list.Bytes.clear();
    return list;
  }
  PutU16(list.Bytes.data(), count);
  return list;
}

unsigned char* FaceRecord(FaceList& list, uint32_t k) {
  return list.Bytes.data() + 2 + (k - 1) * (list.FullFaces ? kFullFaceBytes : kSimpleFaceBytes);
}

const unsigned char* FaceRecord(const FaceList& list, uint32_t k) {
  return list.Bytes.data() + 2 + (k - 1) * (list.FullFaces ? kFullFaceBytes : kSimpleFaceBytes);
}

bool HasFace(const FaceList& list, uint32_t k, bool fullFaces) {
  return !list.IsNull() && list.FullFaces == fullFaces && k >= 1 && k <= list.Count();
}

}  // namespace

uint16_t VertexList::Count() const {
  return IsNull() ? 0 : GetU16(CountBytes(*this));
}

const void* VertexList::Block() const {
  return IsNull() ? nullptr : CountBytes(*this);
}

uint16_t FaceList::Count() const {
  return IsNull() ? 0 : GetU16(Bytes.data());
}

VertexList NewVertexList(uint16_t count) {
  VertexList list;
  try {
    list.Storage.assign(1 + 3 * size_t{count}, 0.0f);
  } catch (const std::bad_alloc&) {
    list.Storage.clear();
    return list;
  }
  PutU16(CountBytes(list), count);
  return list;
}

FaceList NewSimpleFaceList(uint16_t count) {
  return NewFaceList(count, false);
}
FaceList NewFullFaceList(uint16_t count) {
  return NewFaceList(count, true);
}

void FreeVertexList(VertexList& list) {
  std::vector<float>().swap(list.Storage);
}
void FreeFaceList(FaceList& list) {
  std::vector<unsigned char>().swap(list.Bytes);
}

VertexList CopyVertexList(const VertexList& list) {
  VertexList copy;
  if (list.IsNull()) return copy;
  try {
    copy.Storage = list.Storage;
  } catch (const std::bad_alloc&) {
    copy.Storage.clear();
  }
  return copy;
}

bool CopyVerticesInto(const VertexList& source, VertexList& destination) {
  if (source.IsNull() || destination.IsNull() || source.Count() != destination.Count())
    return false;
  std::memcpy(destination.Coordinates(), source.Coordinates(),
              sizeof(float) * 3 * size_t{source.Count()});
  return true;
}

bool SetVertex(VertexList& list, uint32_t k, float x, float y, float z) {
  if (list.IsNull() || k < 1 || k > list.Count()) return false;
  float* v = list.Coordinates() + 3 * size_t{k - 1};
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return true;
}

bool GetVertex(const VertexList& list, uint32_t k, float& x, float& y, float& z) {
  if (list.IsNull() || k < 1 || k > list.Count()) return false;
  const float* v = list.Coordinates() + 3 * size_t{k - 1};
  x = v[0];
  y = v[1];
  z = v[2];
  return true;
}

bool SetSimpleFace(FaceList& list, uint32_t k, const SimpleFace& face) {
  if (!HasFace(list, k, false)) return false;
  unsigned char* r = FaceRecord(list, k);
  PutU16(r, face.A);
  PutU16(r + 2, face.B);
  PutU16(r + 4, face.C);
  return true;
}

bool GetSimpleFace(const FaceList& list, uint32_t k, SimpleFace& face) {
  if (!HasFace(list, k, false)) return false;
  const unsigned char* r = FaceRecord(list, k);
  face = {GetU16(r), GetU16(r + 2), GetU16(r + 4)};
  return true;
}

bool SetFullFace(FaceList& list, uint32_t k, const FullFace& face) {
  if (!HasFace(list, k, true)) return false;
  unsigned char* r = FaceRecord(list, k);
  PutU16(r, face.A);
  PutU16(r + 2, face.B);
  PutU16(r + 4, face.C);
  r[6] = static_cast<unsigned char>((face.AB ? EdgeAB : 0) | (face.BC ? EdgeBC : 0) |
                                    (face.CA ? EdgeCA : 0));
  PutU16(r + 7, face.Smoothing);
  return true;
}

bool GetFullFace(const FaceList& list, uint32_t k, FullFace& face) {
  if (!HasFace(list, k, true)) return false;
  const unsigned char* r = FaceRecord(list, k);
  face.A = GetU16(r);
  face.B = GetU16(r + 2);
  face.C = GetU16(r + 4);
  face.AB = (r[6] & EdgeAB) != 0;
  face.BC = (r[6] & EdgeBC) != 0;
  face.CA = (r[6] & EdgeCA) != 0;
  face.Smoothing = GetU16(r + 7);
  return true;
}

}  // namespace zelto
