// The fixed light rig and camera of every exported scene: four spotlights
// and a camera, stated here once for every output. Every position follows
// from the molecule radius R (the scene's ModelRadius), in scene axes and
// model units, so the rig scales with the molecule and does not turn with
// the view.
#pragma once

#include <array>
#include <cstdint>

#include "scene/geometry.h"

namespace zelto {

struct Spotlight {
  Point3f Position{};
  Point3f Target{};
  uint16_t Hotspot = 0;  // whole degrees
  uint16_t Falloff = 0;
};

struct SceneCamera {
  Point3f Position{};
  Point3f Target{};
  int Bank = 0;  // whole degrees
};

// Grey 192, 192, 192: 0x00RRGGBB for the library, red-lowest for the ASC text
// (the same value, as all three components are equal).
constexpr uint32_t kSpotlightColour = 0x00C0C0C0;
// ASC colours, red in the lowest byte.
constexpr uint32_t kAscBackgroundColour = 128u | (192u << 8) | (255u << 16);
constexpr uint32_t kAscAmbientColour = 64u | (64u << 8) | (64u << 16);

std::array<Spotlight, 4> SpotlightRig(int64_t modelRadius);
SceneCamera CameraRig(int64_t modelRadius);

}  // namespace zelto
