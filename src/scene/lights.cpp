// The spotlight rig and the camera, derived from the molecule radius.
#include "scene/lights.h"

#include "view/view.h"

namespace zelto {

namespace {

// Each coordinate is formed the way its value is defined: integer products
// stay integers until converted, the sixteenth and the far distance are real
// quotients.
float Times(int64_t r, int factor) {
  return static_cast<float>(r * factor);
}
float Sixteenth(int64_t r) {
  return static_cast<float>(static_cast<double>(r) / 16.0);
}
float Far(int64_t r) {
  return static_cast<float>(static_cast<double>(r) + static_cast<double>(10 * r) / 0.5);
}

}  // namespace

std::array<Spotlight, 4> SpotlightRig(int64_t r) {
  const Point3f frontTarget{Sixteenth(r), Sixteenth(r), Times(r, -1)};
  const Point3f origin{0, 0, 0};
  return {{
      {{Times(r, -3), Sixteenth(r), Far(r)}, frontTarget, 5, 30},
      {{Times(r, 3), Sixteenth(r), Far(r)}, frontTarget, 5, 30},
      {{0, Times(r, 5), Sixteenth(r)}, origin, 25, 30},
      {{0, Times(r, -5), Sixteenth(r)}, origin, 25, 30},
  }};
}

SceneCamera CameraRig(int64_t r) {
  const int64_t y = -RoundEven(static_cast<double>(2 * r) / 0.5) - r;
  return {{0, static_cast<float>(y), static_cast<float>(r)}, {0, 0, 0}, 0};
}

}  // namespace zelto
