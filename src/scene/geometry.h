// Small value types shared by the scene code: model points (integers in
// 1/250 Angstrom), scene points in single precision, and the single-precision
// rotation that turns a cylinder template onto its bond.
#pragma once

#include <array>
#include <cstdint>

namespace zelto {

struct ModelPoint {
  int32_t X = 0, Y = 0, Z = 0;
  friend bool operator==(const ModelPoint&, const ModelPoint&) = default;
};

// x, y, z as the library reads a point: three consecutive floats.
using Point3f = std::array<float, 3>;

// A direction with components that need more than single precision to be
// exact (integer differences of model coordinates).
using Vec3d = std::array<double, 3>;

// Row-major, rows m[0] to m[2].
using Matrix3f = std::array<std::array<float, 3>, 3>;

}  // namespace zelto
