// What the user chooses for a printed solid: its size, the thinnest part a
// printer can make, whether loose atoms stay, and the voxel size and
// triangle budget of the surface. Plain values with the converter's
// defaults; the command line and the window fill them in.
#pragma once

#include <cstdint>
#include <optional>

namespace zelto {

struct PrintOptions {
  double MmPerAngstrom = 1.0;           // --print-scale
  std::optional<double> LongestSideMm;  // --print-size; overrides the scale
  double MinThicknessMm = 1.5;          // --min-thickness
  bool KeepUnbonded = false;            // --keep-unbonded
  double DetailMm = 0.1;                // --print-detail, the voxel size
  uint64_t MaxTriangles = 1'000'000;    // --max-triangles
};

// The largest side of a print we accept, in millimetres.
constexpr double kMaxPrintSideMm = 1000.0;

// Memory the solid may take (voxels and meshes together) before it is
// refused, in bytes.
constexpr uint64_t kSolidMemoryLimit = uint64_t{1536} << 20;

}  // namespace zelto
