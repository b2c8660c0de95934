// Telling which chunks a material load copies: on whole, cut and damaged
// files the walk finds what the library takes, and never blocks or reads
// past the file.
#include "scene/material_chunks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scene/trivex_direct.h"
#include "scene_test_support.h"

namespace zelto {
namespace {

using test_files::TempDir;
using test_files::WriteFile;

// A chunk: its id and whole length, little-endian, then the body. A given
// length claims more (or less) than the body holds.
std::string Chunk(uint16_t id, const std::string& body, int64_t length = -1) {
  const uint32_t whole = length < 0 ? uint32_t(body.size() + 6) : uint32_t(length);
  std::string bytes = {char(id & 0xFF), char(id >> 8)};
  for (int shift = 0; shift < 32; shift += 8) bytes += char((whole >> shift) & 0xFF);
  return bytes + body;
}

const std::string kVersion = Chunk(0x0002, std::string(4, '\3'));
const std::string kMaterial = Chunk(0xAFFF, Chunk(0xA000, std::string("Red") + '\0'));
const std::string kViewport = Chunk(0x7001, Chunk(0x7011, std::string(16, '\0')));
const std::string kMesh = Chunk(0x4000, std::string("Ball") + '\0');

std::string Scene(const std::string& editorChildren) {
  return Chunk(0x4D4D, kVersion + Chunk(0x3D3D, editorChildren));
}

TEST(MaterialChunks, FindsWhatTheLibraryCopies) {
  TempDir dir;
  struct Case {
    std::string What, Bytes;
    bool Material, Viewport;
  };
  const std::string whole = Scene(kMesh + kMaterial + kViewport);
  const std::vector<Case> cases = {
      {"both", whole, true, true},
      {"material", Scene(kMesh + kMaterial), true, false},
      {"viewport", Scene(kViewport + kMesh), false, true},
      {"two materials", Scene(kMaterial + kMaterial), true, false},
      {"neither", Scene(kMesh), false, false},
      {"not a scene", "These are notes.\n", false, false},
      {"empty", "", false, false},
      // Cut after the material: the enclosing chunks end with the file.
      {"cut short", whole.substr(0, whole.size() - kViewport.size() + 3), true, false},
      // A material running past the editor data is no material.
      {"overlong child",
       Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, "xx", 500)) + kVersion + kViewport), false, false},
      // Editor data outside the main chunk, or under another chunk.
      {"no main chunk", Chunk(0x3D3D, kMaterial), false, false},
      {"nested deeper", Chunk(0x4D4D, Chunk(0x1234, Chunk(0x3D3D, kMaterial))), false, false},
      // A length under a header's size ends the walk rather than looping.
      {"zero length", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, "", 0) + kViewport)), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = dir / "scene.3ds";
    WriteFile(path, c.Bytes);
    const MaterialChunks found = FindMaterialChunks(path);
    EXPECT_EQ(found.Material, c.Material);
    EXPECT_EQ(found.Viewport, c.Viewport);
    int32_t count = -5;
    ASSERT_NE(LOADMATERIAL(path.c_str(), &count), nullptr);
    EXPECT_EQ(count, int(c.Material) + int(c.Viewport)) << "the library took what was found";
  }
}

TEST(MaterialChunks, NothingFromWhatIsNoFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const std::string& path : {dir / "pipe", dir / "missing.3ds", dir.Path()}) {
    const MaterialChunks found = FindMaterialChunks(path);  // returns at once
    EXPECT_FALSE(found.Material || found.Viewport) << path;
  }
}

}  // namespace
}  // namespace zelto
