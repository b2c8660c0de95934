// The style of the window and of each output, and the radii of the modes.
#include "scene/style.h"

#include "model/rounding.h"

namespace zelto {

Style StyleOfView(DisplayMode mode, const SceneOptions& options, const ViewState& view) {
  Style style;
  style.Mode = mode;
  style.Options = options;
  style.Rotation = view.Rotation;
  style.ModelRadius = view.ModelRadius;
  return style;
}

Style StyleForOutput(Style style, OutputFollows follows) {
  if (!follows.Mode) style.Fixed = kAscRadii;
  if (!follows.Turn) style.Rotation = kNoTurn;
  style.ClassicElementMaterials = follows.ClassicElementMaterials;
  return style;
}

uint16_t SticksBondRadius(int32_t atomCount) {
  return atomCount < 256 ? 40 : 80;
}

uint16_t BallStickAtomRadius(const SceneOptions& options) {
  return static_cast<uint16_t>(RoundEven(1.5 * options.AtomBallStick));
}

uint16_t BallStickBondRadius(const SceneOptions& options) {
  return static_cast<uint16_t>(
      RoundEven(options.BondBallStick * options.AtomBallStick * 15 / 1000.0));
}

uint16_t BallStickCpkBondRadius(const SceneOptions& options) {
  return static_cast<uint16_t>(RoundEven(0.8 * options.BondBallStickWaal));
}

uint16_t SpacefillSphereRadius(int element, bool hasHydrogen, uint8_t percent) {
  const uint16_t full = SpacefillRadius(element, hasHydrogen);
  // Integer order matters: 275 at 50 percent is 100, not 137.
  return percent < 100 ? static_cast<uint16_t>(full / 100 * percent) : full;
}

}  // namespace zelto
