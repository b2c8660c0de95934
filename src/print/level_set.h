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
#include <string>
#include <vector>

#include "print/capsules.h"

namespace zelto {

// The mesher's surface: no two points at one position, no triangle with a
// repeated corner.
struct RawMesh {
  std::vector<std::array<float, 3>> Points;        // millimetres
  std::vector<std::array<uint32_t, 3>> Triangles;  // quads split along their shorter diagonal
};

// What meshing gave.
enum class Meshing {
  Done,
  OutOfMemory,
  NoMesher,  // the mesher module could not be loaded
};

// Meshes the union of `items` (millimetres) at `voxelMm`. `adaptivity` 0 to 1
// lets the mesher merge flat regions into larger polygons. Unless Done, out
// is empty; for NoMesher, `why` says what failed.
//
// The mesher is the module libzelto-mesher.so, loaded on the first call:
// OpenVDB, which it links, takes tens of milliseconds to load, a cost every
// conversion would pay at start for an output few of them ask for.
// Rasterising and meshing run on up to `threads` threads; the mesh is the
// same on any number.
Meshing MeshCapsuleUnion(const std::vector<Capsule>& items, double voxelMm, double adaptivity,
                         size_t threads, RawMesh& out, std::string& why);

// Band half-width in voxels.
constexpr double kBandVoxels = 3.0;

// The grid's leaves: 8^3 voxels of 4 bytes, with two masks of one bit a
// voxel (OpenVDB's float leaf, which the module checks).
constexpr int kLeafSide = 8;
constexpr uint64_t kLeafVoxels = kLeafSide * kLeafSide * kLeafSide;
constexpr uint64_t kLeafMaskBytes = kLeafVoxels / 8;

// Bytes the grid of a surface of `areaMm2` takes at `voxelMm`: the 8^3-voxel
// leaves the band passes through, at 4 bytes a voxel plus their masks.
uint64_t EstimateGridBytes(double areaMm2, double voxelMm);

// The mesher module's file name and its one export, with its signature.
constexpr const char* kMesherModuleName = "libzelto-mesher.so";
constexpr const char* kMesherEntryName = "ZeltoMeshCapsuleUnion";
using MesherEntry = bool (*)(const std::vector<Capsule>* items, double voxelMm, double adaptivity,
                             size_t threads, RawMesh* out);

// The entry of the first of `candidates` (module paths) that loads and has
// it; null when none does, with `why` naming every place looked at and what
// failed there.
MesherEntry BindMesher(const std::vector<std::string>& candidates, std::string& why);

}  // namespace zelto
