// The shown atoms and bonds of a molecule as capsules in millimetres: what
// the printed solid is the union of. A sphere is a capsule whose two ends
// coincide; a bond is a capsule from atom to atom whose halves take the
// colours of their atoms.
//
// Sizing for print happens here: the scale (given, or found from the longest
// side asked for), bonds thickened to the thinnest printable part, atoms made
// at least as thick as their bonds, and loose atoms left out: unbonded
// atoms and ions, and water molecules bonded to nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "print/print_options.h"
#include "scene/scene.h"

namespace zelto {

using Point3d = std::array<double, 3>;

struct Capsule {
  Point3d A{}, B{};  // ends; A == B for an atom
  double Radius = 0;
  MaterialId ColourA = 0, ColourB = 0;  // material of the half at A and at B
};

// The shown items in Angstrom, turned and in scene axes, before sizing.
struct ShownItem {
  Point3d A{}, B{};
  double Radius = 0;
  MaterialId ColourA = 0, ColourB = 0;
  bool IsAtom = false;
  bool Bonded = false;    // atoms: the molecule bonds it to a printed atom
  bool Solvent = false;   // water bonded to water alone (bonds: both ends)
  double BondRadius = 0;  // atoms: the thickest shown bond ending here
};

// A pass over the scene's items that gathers nothing, so that a print that
// cannot be made is refused before the memory gathering them would take:
// how many there are, and the box of the shown bonds not between water
// atoms alone, which stay in any print (a lower bound of its extent).
struct ShownSummary {
  uint64_t Items = 0;
  bool HasHeldBonds = false;
  std::array<Point3d, 2> HeldBondBox{};  // scene axes, Angstrom, with the bonds' radii
};
ShownSummary SummariseShown(const Scene& scene);

// The scene's cylinders and spheres as items, turned by its rotation; a
// cylinder's halves take the materials of the atoms at its ends.
std::vector<ShownItem> CollectShownItems(const Scene& scene);

// Outcome of sizing. Message is empty on success; otherwise it says why
// nothing can be printed and names the option to change.
struct SizedCapsules {
  std::vector<Capsule> Items;
  double MmPerAngstrom = 0;
  uint32_t ThickenedBonds = 0, ThickenedAtoms = 0, LeftOutAtoms = 0;
  uint32_t LeftOutWater = 0;  // atoms of water molecules bonded to nothing else
  std::string Message;
};

SizedCapsules SizeForPrint(const std::vector<ShownItem>& shown, const PrintOptions& print);

// A small molecule, printed at the default scale, would be a few
// millimetres of thickened tubes: when the scale is left to its default and
// the print would then be under kSmallPrintMm long, its longest side at the
// default scale; empty otherwise (the molecule is then printed
// kSmallMoleculePrintMm long).
std::optional<double> SmallMoleculeSide(const std::vector<ShownItem>& shown,
                                        const PrintOptions& print);

// The box around the capsules: lower and upper corners.
std::array<Point3d, 2> CapsuleBounds(const std::vector<Capsule>& items);

// Moves every capsule by `offset`.
void MoveCapsules(std::vector<Capsule>& items, const Point3d& offset);

// Surface area of the capsules taken one by one, a bound on the union's.
double SummedArea(const std::vector<Capsule>& items);

// Signed distance from p to the capsule's surface (negative inside), and the
// colour of the half nearest p.
double CapsuleDistance(const Capsule& c, const Point3d& p);
MaterialId CapsuleColourAt(const Capsule& c, const Point3d& p);

}  // namespace zelto
