// Mesh objects: byte-exact chunk trees, the lengths both passes agree on,
// face flags, smoothing groups and shadow options.
#include <optional>

#include "trivex_test_support.h"

namespace trivex_test {
namespace {

// The chunks one mesh object should consist of, built field by field.
struct ExpectedMesh {
  // An empty member stands for a chunk the object must not contain: its size is 0, and appending
  // it to a parent adds nothing.
  Bytes vertexChunk, materialChunk, smoothingChunk, faceChunk, meshChunk, object;
};

// The block goes in with its leading count, since the 0x4110 body has the same layout as the block
// in memory.
Bytes pointsOf(const ByteVector& vertices) {
  Bytes b;
  b.data.assign(vertices.begin(), vertices.end());
  return b;
}

// Builds the object from the inside out, because chunk() takes a length from the finished parts.
// Counts come from the blocks themselves, so a changed or empty block needs no other argument.
ExpectedMesh expectedSimpleMesh(const std::string& name, const MeshBlocks& m,
                                std::optional<std::string> material, uint16_t shadow) {
  ExpectedMesh e;
  const uint16_t v = u16At(m.vertices, 0);
  const uint16_t f = u16At(m.faces, 0);
  if (v > 0) e.vertexChunk = chunk(0x4110, {pointsOf(m.vertices)});
  // Material and smoothing chunks sit inside the face chunk, so without faces a given material is
  // dropped too. The mesh chunk of the cube is then 6 + 104 = 110 bytes.
  if (f > 0) {
    Bytes records, numbers, smoothing;
    records.u16(f);
    for (uint16_t i = 0; i < f; ++i) {
      // Skips the two count bytes, then six bytes per simple face: face 1 starts at offset 8.
      const size_t at = 2 + 6 * size_t{i};
      records.u16(u16At(m.faces, at)).u16(u16At(m.faces, at + 2)).u16(u16At(m.faces, at + 4));
      // Simple faces carry no flags or smoothing number of their own, so the same values, 7 and
      // mask 1, are expected for every one.
      records.u16(7);
      numbers.u16(i);
      smoothing.u32(1);
    }
    // The name is cut to 80 characters and ends in a zero byte. For 12 faces, "Copper" gives 6 + 7
    // + 2 + 24 = 39 bytes, and a 100-character name gives 6 + 81 + 2 + 24 = 113.
    if (material)
      e.materialChunk =
          chunk(0x4130, {Bytes().text(material->substr(0, 80)), Bytes().u16(f), numbers});
    e.smoothingChunk = chunk(0x4150, {smoothing});
    // For the cube this is 6 + 2 + 12 * 8 = 104 bytes of records, plus 39 and 54 for the nested
    // chunks, 197 in all.
    e.faceChunk = chunk(0x4120, {records, e.materialChunk, e.smoothingChunk});
  }
  e.meshChunk = chunk(0x4100, {e.vertexChunk, e.faceChunk});
  Bytes shadows;
  // Modes 1 and 2 add one empty 6-byte chunk, mode 3 adds both in this order, and other values add
  // none.
  if (shadow == 1 || shadow == 3) shadows.append(chunk(0x4012));
  if (shadow == 2 || shadow == 3) shadows.append(chunk(0x4017));
  e.object = chunk(0x4000, {Bytes().text(name.substr(0, 80)), e.meshChunk, shadows});
  return e;
}

struct MeshCase {
  // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  std::string name;
  MeshBlocks mesh;
  std::optional<std::string> material;
  uint16_t shadow;
  // Documented lengths: 0x4110, 0x4130, 0x4150, 0x4120, 0x4100, 0x4000.
  size_t vertexChunk, materialChunk, smoothingChunk, faceChunk, meshChunk, object;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
  *os << c.label;
}

// The faces still name corners 0 to 7, so this also checks that indices without vertices are
// written unchanged.
MeshBlocks cubeWithoutVertices() {
  return {vertexBlock({}), cube().faces};
}
MeshBlocks cubeWithoutFaces() {
  return {cube().vertices, simpleFaceBlock({})};
}

// The TEST_F cases below share this fixture; they must not call GetParam(), which has a value only
// under TEST_P.
class MeshLayoutTest : public TrivexTest, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MeshLayoutTest, WritesTheDocumentedChunksAndCountsWhatItWrites) {
  const MeshCase& c = GetParam();
  const char* material = c.material ? c.material->c_str() : nullptr;
  // Runs three times, once for countedSize and twice for objectBytes, so the result 1 is checked
  // in sizing and writing passes alike.
  const auto call = [&] {
    EXPECT_EQ(WRITE3DSMESH(c.name.c_str(), c.mesh.faces.data(), c.mesh.vertices.data(), 1, material,
                           c.shadow),
              1);
  };
  const ExpectedMesh e = expectedSimpleMesh(c.name, c.mesh, c.material, c.shadow);
  // The literal lengths check the expected tree first, so a mistake in the builder cannot pass by
  // matching the library.
  EXPECT_EQ(e.vertexChunk.size(), c.vertexChunk);
  EXPECT_EQ(e.materialChunk.size(), c.materialChunk);
  EXPECT_EQ(e.smoothingChunk.size(), c.smoothingChunk);
  EXPECT_EQ(e.faceChunk.size(), c.faceChunk);
  EXPECT_EQ(e.meshChunk.size(), c.meshChunk);
  EXPECT_EQ(e.object.size(), c.object);

  EXPECT_EQ(countedSize(call), c.object);
  EXPECT_EQ(objectBytes(call), e.object.data);
}

INSTANTIATE_TEST_SUITE_P(
    Cube, MeshLayoutTest,
    ::testing::Values(
        MeshCase{"copper", "Cube01", cube(), "Copper", 0, 104, 39, 54, 197, 307, 320},
        MeshCase{"no_material", "Cube01", cube(), std::nullopt, 0, 104, 0, 54, 158, 268, 281},
        MeshCase{"casts_no_shadows", "Cube01", cube(), "Copper", 1, 104, 39, 54, 197, 307, 326},
        MeshCase{"receives_no_shadows", "Cube01", cube(), "Copper", 2, 104, 39, 54, 197, 307, 326},
        MeshCase{"no_shadows_at_all", "Cube01", cube(), "Copper", 3, 104, 39, 54, 197, 307, 332},
        MeshCase{"unknown_shadow_mode", "Cube01", cube(), "Copper", 4, 104, 39, 54, 197, 307, 320},
        MeshCase{"no_vertices", "Cube01", cubeWithoutVertices(), "Copper", 0, 0, 39, 54, 197, 203,
                 216},
        MeshCase{"no_faces_but_material", "Cube01", cubeWithoutFaces(), "Copper", 0, 104, 0, 0, 0,
                 110, 123},
        MeshCase{"name_of_100_chars", std::string(100, 'n'), cube(), "Copper", 0, 104, 39, 54, 197,
                 307, 394},
        MeshCase{"empty_name", "", cube(), "Copper", 0, 104, 39, 54, 197, 307, 314},
        MeshCase{"material_of_100_chars", "Cube01", cube(), std::string(100, 'm'), 0, 104, 113, 54,
                 271, 381, 394}),
    [](const ::testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.label); });

// Numbers 1 to 32 select bit n - 1 and 33 to 32768 stay at bit 31, while 0 and the tested numbers
// from 32769 up give bit 0.
TEST_F(MeshLayoutTest, FullFacesKeepTheirFlagsAndMapSmoothingNumbersToOneBit) {
  struct Smoothing {
    uint16_t number;
    uint32_t bits;
  };
  const std::vector<Smoothing> table = {
      {1, 0x1},         {2, 0x2},         {32, 0x80000000},    {0, 0x1},
      {40, 0x80000000}, {33, 0x80000000}, {32768, 0x80000000}, {32769, 0x1},
      {65535, 0x1}};
  std::vector<FullFace> faces;
  for (size_t i = 0; i < table.size(); ++i) {
    faces.push_back({0, 1, 2, static_cast<uint8_t>(i == 0 ? 3 : 0xA5), table[i].number});
  }
  const ByteVector vertices = vertexBlock({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const ByteVector faceList = fullFaceBlock(faces);
  const auto call = [&] {
    // The fourth argument is 0 here for 9-byte full records, where the simple faces pass 1.
    WRITE3DSMESH("Full01", faceList.data(), vertices.data(), 0, nullptr, 0);
  };

  Bytes records, smoothing;
  records.u16(static_cast<uint16_t>(faces.size()));
  for (size_t i = 0; i < faces.size(); ++i) {
    // The flag byte widens to 16 bits with its value kept, so 0xA5 is written as A5 00.
    records.u16(0).u16(1).u16(2).u16(faces[i].flags);
    smoothing.u32(table[i].bits);
  }
  const Bytes expected =
      chunk(0x4000, {Bytes().text("Full01"),
                     chunk(0x4100, {chunk(0x4110, {pointsOf(vertices)}),
                                    chunk(0x4120, {records, chunk(0x4150, {smoothing})})})});
  EXPECT_EQ(countedSize(call), expected.size());
  EXPECT_EQ(objectBytes(call), expected.data);
}

TEST_F(MeshLayoutTest, MissingRequiredBlocksAreRefusedAndNotCounted) {
  const MeshBlocks m = cube();
  struct Missing {
    const char* name;
    const void* faces;
    const void* vertices;
  };
  for (const Missing& c : {Missing{nullptr, m.faces.data(), m.vertices.data()},
                           Missing{"Cube01", nullptr, m.vertices.data()},
                           Missing{"Cube01", m.faces.data(), nullptr}}) {
    // Starts a fresh count at 0, so the zero expected below belongs to this case alone.
    OPEN3DSFILE(nullptr);
    EXPECT_EQ(WRITE3DSMESH(c.name, c.faces, c.vertices, 1, "Copper", 0), 0);
    EXPECT_EQ(READMESHSIZE(), 0u);
  }
}

TEST_F(MeshLayoutTest, LargestMeshIsWrittenThroughSeveralBufferFlushes) {
  // 65535 vertices and faces make an object larger than the output buffer,
  // so the bytes must survive being split across writes.
  std::vector<std::array<float, 3>> points(65535);
  std::vector<std::array<uint16_t, 3>> faces(65535);
  // The 16-bit index can reach 65535 and end the loop; with a limit of 65536 it would wrap to 0
  // and run forever.
  for (uint16_t i = 0; i < 65535; ++i) {
    points[i] = {float(i), float(i) * 0.5f, -float(i)};
    faces[i] = {i, static_cast<uint16_t>(65534 - i), static_cast<uint16_t>(i / 2)};
  }
  const MeshBlocks m{vertexBlock(points), simpleFaceBlock(faces)};
  const auto call = [&] {
    WRITE3DSMESH("Big01", m.faces.data(), m.vertices.data(), 1, "Silver", 3);
  };
  const ExpectedMesh e = expectedSimpleMesh("Big01", m, "Silver", 3);
  // The object comes to 1703977 bytes; a smaller one could fit in the buffer and leave the
  // splitting untested.
  ASSERT_GT(e.object.size(), size_t{1} << 20);
  EXPECT_EQ(countedSize(call), e.object.size());
  EXPECT_EQ(objectBytes(call), e.object.data);
}

TEST_F(MeshLayoutTest, RepeatedFaceListsFollowTheirContentsNotTheirAddress) {
  // A scene hands the same face block again and again; a block changed in
  // place, another material or the other face kind must still be written
  // as given.
  MeshBlocks m = cube();
  const MeshBlocks original = m;
  MeshBlocks changed = cube();
  // Only the low byte changes; the high byte is already 0, so the face 0, 1, 3 becomes 7, 1, 3.
  changed.faces[2] = 7;  // the first face's first vertex (after the count)
  const auto call = [&] {
    // The scene runs several times and each run leaves the block changed, so the original bytes
    // must come back first. Assigning a vector of equal size keeps its buffer in practice, so
    // contents change while the address stays.
    m.faces = original.faces;
    WRITE3DSMESH("Cube01", m.faces.data(), m.vertices.data(), 1, "Copper", 0);
    WRITE3DSMESH("Cube02", m.faces.data(), m.vertices.data(), 1, "Copper", 0);
    m.faces[2] = 7;
    WRITE3DSMESH("Cube03", m.faces.data(), m.vertices.data(), 1, "Copper", 0);
    WRITE3DSMESH("Cube04", m.faces.data(), m.vertices.data(), 1, "Silver", 0);
    WRITE3DSMESH("Cube05", m.faces.data(), m.vertices.data(), 1, nullptr, 0);
  };
  ByteVector expected;
  // Objects follow one another in call order with nothing between them, so the file after its
  // header is their plain concatenation.
  for (const ExpectedMesh& e : {expectedSimpleMesh("Cube01", original, "Copper", 0),
                                expectedSimpleMesh("Cube02", original, "Copper", 0),
                                expectedSimpleMesh("Cube03", changed, "Copper", 0),
                                expectedSimpleMesh("Cube04", changed, "Silver", 0),
                                expectedSimpleMesh("Cube05", changed, std::nullopt, 0)})
    expected.insert(expected.end(), e.object.data.begin(), e.object.data.end());
  EXPECT_EQ(countedSize(call), expected.size());
  EXPECT_EQ(objectBytes(call), expected);
}

}  // namespace
}  // namespace trivex_test
