// The mesher module: capsules rasterised into one OpenVDB float grid and
// meshed with volumeToMesh. Built as libzelto-mesher.so, loaded by the
// program when it first prints (mesher.cpp).
#include "print/level_set.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace zelto {

namespace {

using openvdb::Coord;
using openvdb::FloatGrid;
using openvdb::FloatTree;
using LeafT = FloatTree::LeafNodeType;

static_assert(LeafT::DIM == kLeafSide && LeafT::SIZE == kLeafVoxels &&
              sizeof(LeafT::NodeMaskType) == kLeafMaskBytes);
// From a leaf's centre to its farthest voxel centre, in voxels.
const double kLeafReach = 3.5 * std::sqrt(3.0);

// A capsule in index space (voxel units), with what the distance needs.
struct IndexCapsule {
  openvdb::Vec3d A, Axis;
  double AxisSquared = 0, Radius = 0;

  explicit IndexCapsule(const Capsule& c, double voxel)
      : A(c.A[0] / voxel, c.A[1] / voxel, c.A[2] / voxel),
        Axis((c.B[0] - c.A[0]) / voxel, (c.B[1] - c.A[1]) / voxel, (c.B[2] - c.A[2]) / voxel),
        AxisSquared(Axis.lengthSqr()),
        Radius(c.Radius / voxel) {}

  double Distance(const openvdb::Vec3d& p) const {
    const openvdb::Vec3d off = p - A;
    double t = AxisSquared > 0 ? off.dot(Axis) / AxisSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (off - Axis * t).length() - Radius;
  }
};

enum class Pass { Band, Interior };

// Band: every voxel within the band of the capsule takes the smaller of its
// value and the capsule's distance. Interior: band voxels already there that
// lie inside the capsule take its (clamped) distance when smaller, so a
// voxel outside one capsule but deep inside another reads as inside.
void Rasterise(openvdb::tree::ValueAccessor<FloatTree>& access, const IndexCapsule& c, Pass pass,
               float voxel) {
  const double w = kBandVoxels;
  const openvdb::Vec3d end = c.A + c.Axis;
  Coord low, high;
  for (int i = 0; i < 3; ++i) {
    low[i] = static_cast<int32_t>(std::floor(std::min(c.A[i], end[i]) - c.Radius - w));
    high[i] = static_cast<int32_t>(std::ceil(std::max(c.A[i], end[i]) + c.Radius + w));
  }
  const Coord lowLeaf(low.x() & ~(kLeafSide - 1), low.y() & ~(kLeafSide - 1),
                      low.z() & ~(kLeafSide - 1));
  for (int32_t bx = lowLeaf.x(); bx <= high.x(); bx += kLeafSide)
    for (int32_t by = lowLeaf.y(); by <= high.y(); by += kLeafSide)
      for (int32_t bz = lowLeaf.z(); bz <= high.z(); bz += kLeafSide) {
        const Coord origin(bx, by, bz);
        const double centre = c.Distance(openvdb::Vec3d(bx + 3.5, by + 3.5, bz + 3.5));
        if (centre >= w + kLeafReach) continue;  // the whole leaf is outside the band
        LeafT* leaf = nullptr;
        if (pass == Pass::Interior) {
          leaf = access.probeLeaf(origin);
          if (!leaf) continue;
        } else if (centre <= -(w + kLeafReach)) {
          continue;  // the whole leaf is deep inside: no band voxel of this capsule
        }
        for (int32_t x = std::max(bx, low.x()); x < bx + kLeafSide && x <= high.x(); ++x)
          for (int32_t y = std::max(by, low.y()); y < by + kLeafSide && y <= high.y(); ++y)
            for (int32_t z = std::max(bz, low.z()); z < bz + kLeafSide && z <= high.z(); ++z) {
              const double d = c.Distance(openvdb::Vec3d(x, y, z));
              if (d >= w) continue;
              const Coord ijk(x, y, z);
              const openvdb::Index offset = LeafT::coordToOffset(ijk);
              if (pass == Pass::Interior) {
                if (!leaf->isValueOn(offset)) continue;
                const float value = static_cast<float>(std::max(d, -w) * voxel);
                if (value < leaf->getValue(offset)) leaf->setValueOnly(offset, value);
                continue;
              }
              if (d <= -w) continue;
              if (!leaf) leaf = access.touchLeaf(origin);
              const float value = static_cast<float>(d * voxel);
              if (!leaf->isValueOn(offset) || value < leaf->getValue(offset))
                leaf->setValueOn(offset, value);
            }
      }
}

void InitialiseOpenVdb() {
  static std::once_flag once;
  std::call_once(once, [] { openvdb::initialize(); });
}

float SquaredDistance(const openvdb::Vec3s& a, const openvdb::Vec3s& b) {
  return (a - b).lengthSqr();
}

bool MeshUnion(const std::vector<Capsule>& items, double voxelMm, double adaptivity, RawMesh& out) {
  out = RawMesh{};
  try {
    InitialiseOpenVdb();
    const float voxel = static_cast<float>(voxelMm);
    FloatGrid::Ptr grid = FloatGrid::create(static_cast<float>(kBandVoxels * voxelMm));
    grid->setTransform(openvdb::math::Transform::createLinearTransform(voxelMm));
    grid->setGridClass(openvdb::GRID_LEVEL_SET);
    {
      openvdb::tree::ValueAccessor<FloatTree> access(grid->tree());
      for (const Capsule& c : items) Rasterise(access, IndexCapsule(c, voxelMm), Pass::Band, voxel);
      for (const Capsule& c : items)
        Rasterise(access, IndexCapsule(c, voxelMm), Pass::Interior, voxel);
    }
    openvdb::tools::signedFloodFill(grid->tree());

    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0, adaptivity, true);
    grid.reset();

    out.Points.reserve(points.size());
    for (const openvdb::Vec3s& p : points) out.Points.push_back({p.x(), p.y(), p.z()});
    out.Triangles.reserve(triangles.size() + 2 * quads.size());
    for (const openvdb::Vec3I& t : triangles) out.Triangles.push_back({t[0], t[1], t[2]});
    for (const openvdb::Vec4I& q : quads) {
      // The shorter diagonal keeps both halves closer to the surface.
      if (SquaredDistance(points[q[0]], points[q[2]]) <=
          SquaredDistance(points[q[1]], points[q[3]])) {
        out.Triangles.push_back({q[0], q[1], q[2]});
        out.Triangles.push_back({q[0], q[2], q[3]});
      } else {
        out.Triangles.push_back({q[0], q[1], q[3]});
        out.Triangles.push_back({q[1], q[2], q[3]});
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    out = RawMesh{};
    return false;
  }
}

}  // namespace
}  // namespace zelto

// The module's one export (kMesherEntryName); false when memory ran out.
extern "C" bool ZeltoMeshCapsuleUnion(const std::vector<zelto::Capsule>* items, double voxelMm,
                                      double adaptivity, zelto::RawMesh* out) {
  return zelto::MeshUnion(*items, voxelMm, adaptivity, *out);
}
