// The union of capsules as a narrow-band level set, meshed: the one place
// that includes OpenVDB, whose headers are heavy.
//
// OpenVDB is a well-kept library of the field for exactly this: sparse
// signed-distance grids and a mesher (volumeToMesh) whose surfaces are
// closed and free of self-intersections. Each capsule writes its signed
// distance, clamped to the band, into the voxels near its surface, keeping
// the smallest value (the union); a second pass lowers to "inside" the band
// voxels of one capsule that lie deep inside another, so that a signed flood
// fill finds every interior. No voxel deep inside the solid is stored.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "print/capsules.h"

namespace zelto {

struct RawMesh {
  std::vector<std::array<float, 3>> Points;        // millimetres
  std::vector<std::array<uint32_t, 3>> Triangles;  // quads split along their shorter diagonal
};

// Meshes the union of `items` (millimetres) at `voxelMm`. `adaptivity` 0 to 1
// lets the mesher merge flat regions into larger polygons. False when memory
// ran out (out is then empty).
bool MeshCapsuleUnion(const std::vector<Capsule>& items, double voxelMm, double adaptivity,
                      RawMesh& out);

// Band half-width in voxels.
constexpr double kBandVoxels = 3.0;

// Bytes the grid of a surface of `areaMm2` takes at `voxelMm`: the 8^3-voxel
// leaves the band passes through, at 4 bytes a voxel plus their masks.
uint64_t EstimateGridBytes(double areaMm2, double voxelMm);

}  // namespace zelto
