// The limits of a printed solid. What the user chooses for one
// (PrintOptions) is part of the scene options.
#pragma once

#include <cstdint>

#include "scene/options.h"

namespace zelto {

// The largest side of a print we accept, in millimetres.
constexpr double kMaxPrintSideMm = 1000.0;

// The ranges the window's print dialog and settings keep the options in
// (the converter checks its own).
struct PrintLimits {
  double MinScale = 0.01, MaxScale = 100;  // mm per Angstrom
  double MinSideMm = 1, MaxSideMm = kMaxPrintSideMm;
  double MaxThicknessMm = 20;
  double MinDetailMm = 0.01, MaxDetailMm = 5;
  uint64_t MinTriangles = 4, MaxTriangles = 100'000'000;
};
inline constexpr PrintLimits kPrintLimits{};

// Memory the solid may take (voxels and meshes together) before it is
// refused, in bytes.
constexpr uint64_t kSolidMemoryLimit = uint64_t{1536} << 20;

}  // namespace zelto
