// Binary STL: an 80-byte header that must not begin with "solid" (readers
// take such a file for ASCII STL), the triangle count, then per triangle its
// unit normal, three corners and a zero attribute word, all little-endian.
#include "print/stl_writer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/quoting.h"
#include "base/replace_file.h"

namespace zelto {

namespace {

void PutFloat(unsigned char*& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) *out++ = static_cast<unsigned char>(bits >> (8 * i));
}

void PutWord(unsigned char*& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
}

std::array<float, 3> UnitNormal(const std::array<float, 3>& a, const std::array<float, 3>& b,
                                const std::array<float, 3>& c) {
  const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
  const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length == 0) return {0, 0, 0};
  return {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
}

}  // namespace

ExportResult WriteStl(const std::string& path, const SolidMesh& mesh) {
  if (mesh.Triangles.size() > UINT32_MAX)
    return {ExportStatus::SceneTooLarge, "The solid has more triangles than STL can count"};
  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;

  unsigned char header[84] = {};
  const char title[] = "Zelto printable solid, millimetres";
  std::memset(header, ' ', 80);
  std::memcpy(header, title, sizeof title - 1);
  unsigned char* at = header + 80;
  PutWord(at, static_cast<uint32_t>(mesh.Triangles.size()), 4);
  bool ok = std::fwrite(header, 1, sizeof header, file.Stream()) == sizeof header;

  constexpr size_t kRecord = 50, kBatch = 4096;
  std::vector<unsigned char> buffer(kRecord * kBatch);
  for (size_t first = 0; ok && first < mesh.Triangles.size(); first += kBatch) {
    const size_t count = std::min(kBatch, mesh.Triangles.size() - first);
    unsigned char* out = buffer.data();
    for (size_t i = first; i < first + count; ++i) {
      const auto& t = mesh.Triangles[i];
      const auto& a = mesh.Vertices[t[0]];
      const auto& b = mesh.Vertices[t[1]];
      const auto& c = mesh.Vertices[t[2]];
      for (float f : UnitNormal(a, b, c)) PutFloat(out, f);
      for (const auto* corner : {&a, &b, &c})
        for (float f : *corner) PutFloat(out, f);
      PutWord(out, 0, 2);
    }
    ok = std::fwrite(buffer.data(), 1, count * kRecord, file.Stream()) == count * kRecord;
  }
  if (!ok) {
    file.Abandon();
    return {ExportStatus::WriteFailed,
            "Cannot write " + QuotedName(path) + ": " + std::strerror(errno)};
  }
  return file.Commit();
}

}  // namespace zelto
