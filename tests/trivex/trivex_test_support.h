// Helpers for the Trivex tests: building expected chunk bytes by hand,
// reading written files back as bytes, and putting the library's
// process-wide state back to idle between tests.
#ifndef ZELTO_TESTS_TRIVEX_SUPPORT_H
#define ZELTO_TESTS_TRIVEX_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "trivex/trivex.h"

namespace trivex_test {

using ByteVector = std::vector<uint8_t>;

// Little-endian byte sequence built field by field, independently of the
// library's own writers.
struct Bytes {
  ByteVector data;

  Bytes& u8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  Bytes& u32(uint32_t v) {
    return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
  }
  Bytes& real(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
  }
  Bytes& text(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    return u8(0);
  }
  Bytes& append(const Bytes& other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
  }
  size_t size() const { return data.size(); }
};

// A chunk whose length field is counted from what it actually holds.
inline Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts = {}) {
  Bytes body;
  for (const Bytes& p : parts) body.append(p);
  Bytes c;
  c.u16(id).u32(static_cast<uint32_t>(body.size() + 6)).append(body);
  return c;
}

// A chunk with a length field that need not match its contents.
inline Bytes rawChunk(uint16_t id, uint32_t length, const Bytes& body = {}) {
  Bytes c;
  c.u16(id).u32(length).append(body);
  return c;
}

// A chunk of exactly `length` bytes whose body is a pattern made from `seed`.
inline Bytes filledChunk(uint16_t id, uint32_t length, uint8_t seed) {
  Bytes body;
  for (uint32_t i = 6; i < length; ++i) body.u8(static_cast<uint8_t>(seed + i * 7));
  return rawChunk(id, length, body);
}

// A source .3DS file: main chunk, version, editor data holding the mesh
// version and then `children`.
inline Bytes sourceFile(std::initializer_list<Bytes> children) {
  Bytes editor = chunk(0x3D3E, {Bytes().u32(3)});
  for (const Bytes& c : children) editor.append(c);
  return chunk(0x4D4D, {chunk(0x0002, {Bytes().u32(3)}), chunk(0x3D3D, {editor})});
}

inline ByteVector readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const ByteVector& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline uint16_t u16At(const ByteVector& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

inline uint32_t u32At(const ByteVector& b, size_t at) {
  return static_cast<uint32_t>(u16At(b, at)) | static_cast<uint32_t>(u16At(b, at + 2)) << 16;
}

inline float realAt(const ByteVector& b, size_t at) {
  const uint32_t bits = u32At(b, at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Packed mesh blocks as the program lays them out in memory.
struct MeshBlocks {
  ByteVector vertices;  // u16 count, then x y z reals
  ByteVector faces;     // u16 count, then 6- or 9-byte records
};

struct FullFace {
  uint16_t a, b, c;
  uint8_t flags;
  uint16_t smoothing;
};

inline ByteVector vertexBlock(const std::vector<std::array<float, 3>>& points) {
  Bytes b;
  b.u16(static_cast<uint16_t>(points.size()));
  for (const auto& p : points) b.real(p[0]).real(p[1]).real(p[2]);
  return b.data;
}

inline ByteVector simpleFaceBlock(const std::vector<std::array<uint16_t, 3>>& faces) {
  Bytes b;
  b.u16(static_cast<uint16_t>(faces.size()));
  for (const auto& f : faces) b.u16(f[0]).u16(f[1]).u16(f[2]);
  return b.data;
}

inline ByteVector fullFaceBlock(const std::vector<FullFace>& faces) {
  Bytes b;
  b.u16(static_cast<uint16_t>(faces.size()));
  for (const auto& f : faces) b.u16(f.a).u16(f.b).u16(f.c).u8(f.flags).u16(f.smoothing);
  return b.data;
}

// A unit cube: 8 corners, 12 triangles.
inline MeshBlocks cube() {
  std::vector<std::array<float, 3>> corners;
  for (int i = 0; i < 8; ++i) {
    corners.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  }
  const std::vector<std::array<uint16_t, 3>> faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5},
                                                      {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6},
                                                      {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  return {vertexBlock(corners), simpleFaceBlock(faces)};
}

// Puts the library back to idle: no file open, counter 0, no material table.
inline void resetLibrary() {
  CLOSE3DSFILE();
  OPEN3DSFILE(nullptr);
  int32_t count = 0;
  LOADMATERIAL("/nonexistent/trivex-reset.3ds", &count);
}

// The shared temporary folder, with paths as std::filesystem::path.
class ScratchDir : public zelto::test_files::TempDir {
 public:
  std::filesystem::path operator/(const std::string& name) const { return File(name); }
  std::filesystem::path path() const { return Path(); }
};

// Base fixture: every test starts and ends with an idle library.
class TrivexTest : public ::testing::Test {
 protected:
  void SetUp() override { resetLibrary(); }
  void TearDown() override { resetLibrary(); }

  // Runs `scene` in a sizing and a writing pass and returns the file.
  ByteVector exportScene(const std::function<void()>& scene, const MaterialTable* table = nullptr,
                         int32_t count = 0, const std::string& name = "scene.3ds") {
    const auto path = dir_ / name;
    EXPECT_EQ(OPEN3DSFILE(nullptr), TRIVEX_OPEN_OK);
    scene();
    EXPECT_EQ(OPEN3DSFILE(path.c_str()), TRIVEX_OPEN_OK);
    EXPECT_EQ(WRITE3DSHEADER(table, count), 1);
    scene();
    EXPECT_EQ(CLOSE3DSFILE(), 1);
    return readFile(path);
  }

  // The bytes one object call writes: the file minus the 32 header bytes.
  ByteVector objectBytes(const std::function<void()>& call) {
    const ByteVector file = exportScene(call);
    if (file.size() < 32) return {};
    return ByteVector(file.begin() + 32, file.end());
  }

  // What one object call adds to the counter in the sizing pass.
  uint32_t countedSize(const std::function<void()>& call) {
    OPEN3DSFILE(nullptr);
    call();
    const uint32_t size = READMESHSIZE();
    OPEN3DSFILE(nullptr);
    return size;
  }

  ScratchDir dir_;
};

}  // namespace trivex_test

#endif  // ZELTO_TESTS_TRIVEX_SUPPORT_H
