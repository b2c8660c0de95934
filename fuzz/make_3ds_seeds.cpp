// Writes small .3DS files into a folder, as seeds for the material reader:
// one scene written by the library, and hand-built files holding material
// and viewport chunks in both orders.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "trivex/trivex.h"

namespace {

// Stores the low byte first, whatever the host's byte order: 0x3D3E goes out as 3E 3D. Put32
// builds on it, low half first.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, uint16_t(v));
  Put16(out, uint16_t(v >> 16));
}
// The length counts the chunk's own six header bytes (two of id, four of length), so a four-byte
// body gives 10. A body may itself be finished chunks, which is how main nests them.
std::vector<uint8_t> Chunk(uint16_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  Put16(out, id);
  Put32(out, uint32_t(body.size() + 6));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write, and a
  // failed final flush counts as failure.
  return std::fclose(f) == 0 && ok;
}

bool WriteScene(const std::string& path) {
  // Packed so that the floats start at offset 2, directly after the count, with no padding between
  // them.
  struct __attribute__((packed)) {
    uint16_t count = 3;
    float p[9] = {0, 0, 0, 100, 0, 0, 0, 100, 0};
  } vertices;
  struct __attribute__((packed)) {
    uint16_t count = 1;
    uint16_t a = 0, b = 1, c = 2;
    uint8_t flags = 7;
    uint16_t smoothing = 1;
  } faces;
  const float position[3] = {500, 500, 500}, target[3] = {0, 0, 0};
  // The null pass only sizes the scene and the second writes it, so both must make the same mesh,
  // light and colour calls.
  for (const char* pass : {static_cast<const char*>(nullptr), path.c_str()}) {
    if (OPEN3DSFILE(pass) != 0) return false;
    if (pass) WRITE3DSHEADER(nullptr, 0);
    WRITE3DSMESH("Atom01", &faces, &vertices, 0, "Red Plstc", 1);
    WRITE3DSSPOTLIGHT("Spot1", position, target, 0xFFFFFF, 30, 40, 1);
    WRITE3DSCOLOR(0x000000);
  }
  return CLOSE3DSFILE() != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_3ds_seeds FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const auto material = Chunk(0xAFFF, Chunk(0xA000, {'R', 'e', 'd', 0}));
  const auto layout = Chunk(0x7001, {1, 0, 2, 0, 3, 0});
  const auto version = Chunk(0x3D3E, {3, 0, 0, 0});
  const auto editorFirstMaterial = Chunk(0x3D3D, Join({version, material, layout}));
  const auto editorLayoutFirst = Chunk(0x3D3D, Join({layout, material, material}));
  bool ok = WriteScene(dir + "/scene.3ds");
  // With &= rather than && the remaining files are still written after one fails.
  ok &= Save(dir + "/material-first.3ds",
             Chunk(0x4D4D, Join({Chunk(0x0002, {3, 0, 0, 0}), editorFirstMaterial})));
  ok &= Save(dir + "/layout-first.3ds", Chunk(0x4D4D, editorLayoutFirst));
  return ok ? 0 : 1;
}
