// How the molecule is shown: the display mode, the user's options (radius
// percentages, bond material and colouring, hidden atoms), the turn and the
// framing. A style is a plain value the session builds from the settings
// and the command line; Describe (describe.h) makes a scene of a molecule
// and a style, so the molecule itself never holds a radius or a colour.
//
// The rules of the outputs that do not follow every choice are stated here
// once: an output that does not follow the display mode shows ball and
// stick with fixed radii (the .asc scene: atoms 0.48 A, bonds 0.16 A), and
// one that does not follow the turn shows the molecule in its own
// orientation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/secondary_structure.h"
#include "scene/colour_schemes.h"
#include "scene/options.h"
#include "view/view.h"

namespace zelto {

// The modes of the Display menu (commands 301 to 304 for the first four);
// 0 is "none applied since the last load", which shows nothing. A cartoon
// or a trace draws the polymers as meshes and the rest in ball and stick
// (scene/describe_cartoon.h).
enum DisplayMode : uint8_t {
  DisplayNone = 0,
  DisplaySticks = 1,
  DisplaySpacefill = 2,
  DisplayBallStick = 3,
  DisplayBallStickCpk = 4,
  DisplayCartoon = 6,
  DisplayTrace = 7,
};

// Ball and stick with the same radii for every atom and every bond, in
// model units, whatever the mode and the percentages.
struct FixedRadii {
  uint16_t Atom = 0, Bond = 0;
  friend bool operator==(const FixedRadii&, const FixedRadii&) = default;
};

// The .asc scene's radii: 0.48 A and 0.16 A.
constexpr FixedRadii kAscRadii{120, 40};

constexpr Matrix3 kNoTurn{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

struct Style {
  DisplayMode Mode = DisplayNone;
  // The user's choices; Describe reads the radius percentages, the bond
  // material, BondColoursByAtoms and the two hiding options (the others
  // are the outputs' own).
  SceneOptions Options;
  std::optional<FixedRadii> Fixed;  // set: ball and stick of these radii, whatever Mode says
  Matrix3 Rotation = kNoTurn;       // the turn the preview shows (row 1 screen x, row 2 down)
  int64_t ModelRadius = 0;  // centre to farthest atom, model units: frames lights and camera
  // Where the secondary structure comes from (cartoons and the
  // secondary-structure colours), and cartoon helices as cylinders rather
  // than ribbons.
  StructureSource SecondaryStructure = StructureSource::Auto;
  bool HelixCylinders = false;
  // How the atoms are coloured (--colour, the Colour menu).
  ColourChoice Colour;
  // The element scheme in the classic materials: the 16 plastics and
  // metals by colour slot, with their names ("Black Plstc" for carbon).
  // Off, each element is a material of its own named by its symbol, in
  // Jmol's colour.
  bool ClassicElementMaterials = true;
  // Which atoms are shown (--select, the Select menu): a selection (empty:
  // every atom), and water left out.
  std::string Selection;
  bool HideWater = false;
};

// The style the window shows: its mode and options, turned as its view is.
Style StyleOfView(DisplayMode mode, const SceneOptions& options, const ViewState& view);

// What an output follows of the user's style (the output rows' flags).
struct OutputFollows {
  bool Turn = true;  // else the molecule's own orientation
  bool Mode = true;  // else ball and stick of kAscRadii
  // The element scheme in the classic materials (Style::ClassicElementMaterials).
  bool ClassicElementMaterials = true;
};

// The style of a scene made for an output that follows what `follows` says.
Style StyleForOutput(Style style, OutputFollows follows);

// Radii the modes compute from the percentages, in model units.
uint16_t SticksBondRadius(int32_t atomCount);
uint16_t BallStickAtomRadius(const SceneOptions& options);
uint16_t BallStickBondRadius(const SceneOptions& options);
uint16_t BallStickCpkBondRadius(const SceneOptions& options);
// `percent` of the element's spacefill radius, computed as (r div 100) x
// percent; 100 percent or more gives r itself.
uint16_t SpacefillSphereRadius(int element, bool hasHydrogen, uint8_t percent);

}  // namespace zelto
