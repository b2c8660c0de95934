// The limits of a printed solid. What the user chooses for one
// (PrintOptions) is part of the scene options.
#pragma once

#include <cstdint>

#include "scene/options.h"

namespace zelto {

// The largest side of a print we accept, in millimetres.
constexpr double kMaxPrintSideMm = 1000.0;

// Memory the solid may take (voxels and meshes together) before it is
// refused, in bytes.
constexpr uint64_t kSolidMemoryLimit = uint64_t{1536} << 20;

}  // namespace zelto
