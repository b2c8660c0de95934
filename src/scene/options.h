// The user's scene options: radius percentages of the ball-and-stick modes,
// shadow flags, bond material and colouring, material definitions, the two
// display options and how a printed solid is sized. The application keeps
// them in its settings; the display modes and the exporters read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelto {

// How the messages of a print name the options that change its outcome:
// the converter's options by default, the print dialog's fields in the
// window.
struct PrintOptionNames {
  std::string_view Scale = "--print-scale";
  std::string_view Size = "--print-size";
  std::string_view MinThickness = "--min-thickness";
  std::string_view KeepUnbonded = "--keep-unbonded";
  std::string_view Parts = "--print-parts";
  std::string_view Detail = "--print-detail";
  std::string_view MaxTriangles = "--max-triangles";
};

// What the user chooses for a printed solid (the STL and 3MF outputs): its
// size, the thinnest part a printer can make, whether loose atoms stay, and
// the voxel size and triangle budget of the surface.
// Pieces of a print that do not touch: joined by thin struts into one
// part, or printed as separate parts.
enum class PrintParts : uint8_t { Joined, Separate };

struct PrintOptions {
  // --print-scale. Unset: kDefaultMmPerAngstrom, except that a molecule
  // whose print would be under kSmallPrintMm long is printed
  // kSmallMoleculePrintMm long instead (ball and stick, not a tangle of
  // thickened tubes).
  std::optional<double> MmPerAngstrom;
  std::optional<double> LongestSideMm;    // --print-size; overrides the scale
  double MinThicknessMm = 1.5;            // --min-thickness
  bool KeepUnbonded = false;              // --keep-unbonded
  PrintParts Parts = PrintParts::Joined;  // --print-parts
  double DetailMm = 0.1;                  // --print-detail, the voxel size
  uint64_t MaxTriangles = 1'000'000;      // --max-triangles
  PrintOptionNames Names;                 // in messages
};

constexpr double kDefaultMmPerAngstrom = 1.0;
constexpr double kSmallPrintMm = 20.0;
constexpr double kSmallMoleculePrintMm = 40.0;

enum BondMaterial : uint8_t { BondCopper = 0, BondSilver = 1, BondGold = 2 };

struct SceneOptions {
  uint8_t AtomBallStick = 80;      // percent, 30..100
  uint8_t BondBallStick = 33;      // percent, 10..80
  uint8_t AtomBallStickWaal = 30;  // percent, 10..60
  uint8_t BondBallStickWaal = 40;  // percent, 20..round(AtomBallStickWaal / 80 x 140)
  bool AtomCastShadow = true;
  bool AtomRecvShadow = false;
  uint8_t RenderBondMat = BondCopper;
  bool HideHydrogens = false;  // "Display Hydrogen atoms" off
  bool HideUnbonded = false;   // "Display non-bonded atoms" off
  // "Colour bonds by their atoms": each bond is two half cylinders, each in
  // its atom's material, instead of one cylinder in the bond metal.
  bool BondColoursByAtoms = false;
  // "Define material colours": a .3DS file carries a definition (colours and
  // shininess) of every material its objects name, so that viewers show the
  // elements' colours; without it the names alone are written.
  bool MaterialDefinitions = true;
  // glTF scenes: one instanced node per mesh instead of a node per atom and
  // bond ("Instancing" in the rendering options, --instancing).
  bool Instancing = false;
  // An output with side files carries them inside, so the scene is one file
  // (standard output): a .gltf's buffer inside the JSON as a base64 data:
  // URI instead of a .bin beside it. Not a setting: the converter asks for
  // it for -o -.
  bool OneFile = false;
  // glTF and OBJ scenes: scene units per Angstrom (--scale; glTF reads its
  // units as metres, so 0.1 gives nanometres, 0.01 one centimetre per
  // Angstrom).
  double Scale = 1.0;
  // STL and 3MF solids.
  PrintOptions Print;
};

}  // namespace zelto
