// The fixed light rig and camera of every exported scene. Every position
// follows from the molecule radius R (the view's ModelRadius), in scene axes
// and model units, so the rig scales with the molecule and does not turn with
// the view.
#pragma once

#include <array>
#include <cstdint>

#include "scene/emit.h"
#include "scene/geometry.h"
#include "scene/trivex_calls.h"

namespace zelto {

class AscWriter;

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

// The four spotlights, to the ASC text when SinkAsc is on (asc may be null
// otherwise) and to the library as "Spot01".."Spot04" when Sink3ds is on.
// Each light consumes one LightNumber.
void EmitSpotlights(int64_t modelRadius, const OutputSwitches& switches, ObjectCounters& counters,
                    AscWriter* asc, const TrivexCalls* trivex);
// The camera and the background and ambient lines; ASC only.
void EmitCamera(int64_t modelRadius, ObjectCounters& counters, AscWriter& asc);
void EmitAmbience(AscWriter& asc);

}  // namespace zelto
