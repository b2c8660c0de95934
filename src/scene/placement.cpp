// The single-precision placement of sphere and cylinder instances, and the
// object names.
#include "scene/placement.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zelto {

bool MakeWorkingCopies(const TemplateStores& templates, WorkingCopies& work) {
  ReleaseWorkingCopies(work);
  work.SphereWork = CopyVertexList(templates.Sphere.Vertices);
  if (!work.SphereWork.IsNull()) work.CylinderWork = CopyVertexList(templates.Cylinder.Vertices);
  return work.Made();
}

void ReleaseWorkingCopies(WorkingCopies& work) {
  FreeVertexList(work.SphereWork);
  FreeVertexList(work.CylinderWork);
}

// ---- Vertex arithmetic ----

void ScaleVertices(VertexList& list, const Point3f& factors) {
  if (list.IsNull()) return;
  float* v = list.Coordinates();
  const size_t count = list.Count();
  for (size_t i = 0; i < count; ++i, v += 3) {
    v[0] *= factors[0];
    v[1] *= factors[1];
    v[2] *= factors[2];
  }
}

bool TranslateVertices(VertexList& list, const Point3f& offset) {
  if (list.IsNull()) return false;
  float* v = list.Coordinates();
  const size_t count = list.Count();
  for (size_t i = 0; i < count; ++i, v += 3) {
    v[0] += offset[0];
    v[1] += offset[1];
    v[2] += offset[2];
  }
  return true;
}

Matrix3f DirectionRotation(const Vec3d& d) {
  using Wide = long double;
  const Wide n = std::sqrt(Wide{d[0]} * d[0] + Wide{d[1]} * d[1] + Wide{d[2]} * d[2]);
  if (n == 0) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // no direction: leave it
  const float a = static_cast<float>(d[0] / n);
  const float b = static_cast<float>(d[1] / n);
  const float c = static_cast<float>(d[2] / n);
  if (std::fabs(a) >= 1) {
    if (a > 0) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The negative x axis: a half-turn about z maps x onto -x.
    return {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  }
  const float s = static_cast<float>(std::sqrt(Wide{1} - Wide{a} * a));
  auto f = [](Wide value) { return static_cast<float>(value); };
  return {{{a, 0.0f, -s},
           {b, f(Wide{c} / s), f(Wide{a} * b / s)},
           {c, f(-Wide{b} / s), f(Wide{a} * c / s)}}};
}

void RotateVertices(VertexList& list, const Vec3d& direction) {
  const Matrix3f m = DirectionRotation(direction);
  if (list.IsNull()) return;
  float* v = list.Coordinates();
  const size_t count = list.Count();
  for (size_t i = 0; i < count; ++i, v += 3) {
    const float x = v[0], y = v[1], z = v[2];
    v[0] = (m[0][0] * x + m[0][1] * y) + m[0][2] * z;
    v[1] = (m[1][0] * x + m[1][1] * y) + m[1][2] * z;
    v[2] = (m[2][0] * x + m[2][1] * y) + m[2][2] * z;
  }
}

Point3f TurnPoint(const Matrix3& rotation, ModelPoint p) {
  using Wide = long double;
  Point3f turned{};
  for (int i = 0; i < 3; ++i)
    turned[i] = static_cast<float>(Wide{rotation[i][0]} * p.X + Wide{rotation[i][1]} * p.Y +
                                   Wide{rotation[i][2]} * p.Z);
  return turned;
}

// ---- Placement ----

namespace {

float AsReal(int64_t value) {
  return static_cast<float>(value);
}

// Squared length of an integer difference, exact while it fits 64 bits.
float SquaredLength(int64_t dx, int64_t dy, int64_t dz) {
  constexpr int64_t kExact = int64_t{1} << 31;  // three squares below 2^62 fit uint64
  if (std::llabs(dx) < kExact && std::llabs(dy) < kExact && std::llabs(dz) < kExact) {
    const uint64_t sum = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy) +
                         static_cast<uint64_t>(dz * dz);
    return static_cast<float>(sum);
  }
  using Wide = long double;
  return static_cast<float>(Wide(dx) * dx + Wide(dy) * dy + Wide(dz) * dz);
}

Point3f SphereScale(uint16_t radius) {
  const float f = static_cast<float>(radius) / 100.0f;
  return {f, f, f};
}

Point3f CylinderScale(float length, uint16_t radius) {
  const float across = static_cast<float>(radius) / 20.0f;
  return {length / 100.0f, across, across};
}

}  // namespace

bool PlaceAscSphere(const VertexList& shape, VertexList& work, ModelPoint centre, uint16_t radius) {
  if (!CopyVerticesInto(shape, work)) return false;
  ScaleVertices(work, SphereScale(radius));
  return TranslateVertices(work, {AsReal(centre.X), AsReal(centre.Z), AsReal(-int64_t{centre.Y})});
}

bool PlaceAscCylinder(const VertexList& shape, VertexList& work, ModelPoint first,
                      ModelPoint second, uint16_t radius) {
  if (!CopyVerticesInto(shape, work)) return false;
  const int64_t dx = int64_t{second.X} - first.X;
  const int64_t dy = int64_t{second.Y} - first.Y;
  const int64_t dz = int64_t{second.Z} - first.Z;
  const float squared = SquaredLength(dx, dy, dz);
  if (squared == 0) return false;
  const float length = std::sqrt(squared);
  ScaleVertices(work, CylinderScale(length, radius));
  RotateVertices(work,
                 {static_cast<double>(dx), static_cast<double>(dz), -static_cast<double>(dy)});
  return TranslateVertices(work, {AsReal(first.X), AsReal(first.Z), AsReal(-int64_t{first.Y})});
}

bool PlaceLibrarySphere(const VertexList& shape, VertexList& work, const Matrix3& rotation,
                        ModelPoint centre, uint16_t radius) {
  if (!CopyVerticesInto(shape, work)) return false;
  const Point3f p = TurnPoint(rotation, centre);
  ScaleVertices(work, SphereScale(radius));
  return TranslateVertices(work, {p[0], p[2], -p[1]});
}

bool PlaceLibraryCylinder(const VertexList& shape, VertexList& work, const Matrix3& rotation,
                          ModelPoint first, ModelPoint second, uint16_t radius) {
  if (!CopyVerticesInto(shape, work)) return false;
  const Point3f a = TurnPoint(rotation, first);
  const Point3f b = TurnPoint(rotation, second);
  const Point3f d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  if (d[0] == 0 && d[1] == 0 && d[2] == 0) return false;
  const float length = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
  ScaleVertices(work, CylinderScale(length, radius));
  RotateVertices(work, {d[0], d[2], -static_cast<double>(d[1])});
  return TranslateVertices(work, {a[0], a[2], -a[1]});
}

// ---- Names and modes ----

size_t FormatObjectName(char* out, const char* prefix, uint32_t number, int minDigits) {
  const size_t prefixLength = std::strlen(prefix);
  std::memcpy(out, prefix, prefixLength);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  size_t at = prefixLength;
  if (minDigits > 10) minDigits = 10;  // room the callers provide
  for (int pad = count; pad < minDigits; ++pad) out[at++] = '0';
  while (count > 0) out[at++] = digits[--count];
  out[at] = '\0';
  return at;
}

std::string ObjectName(const char* prefix, uint32_t number, int minDigits) {
  std::string name(std::strlen(prefix) + 11, '\0');
  name.resize(FormatObjectName(name.data(), prefix, number, minDigits));
  return name;
}

uint16_t ShadowMode(const SceneOptions& options) {
  return static_cast<uint16_t>((options.AtomCastShadow ? 0 : 1) + (options.AtomRecvShadow ? 0 : 2));
}

}  // namespace zelto
