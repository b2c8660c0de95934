// Display modes: which atoms become spheres and which bonds cylinders, and
// how large. A mode is not kept as a description of the scene; applying it
// writes radii and draw bits into the atom and bond records, and everything
// downstream (preview, ASC and 3DS exports) only reads those fields.
#pragma once

#include <array>
#include <cstdint>

#include "model/elements.h"
#include "model/model.h"
#include "scene/materials.h"
#include "scene/options.h"
#include "scene/style.h"

namespace zelto {

// Whether spheres have been assigned to the atoms of the molecule on display.
// Clearing spheres or bonds only happens once they were assigned. The
// application keeps one; it is not reset when a molecule is replaced.
struct DisplayState {
  bool SpheresAssigned = false;
};

// Kind argument of SetAllBonds: 0 makes cylinders, any other value line bonds.
constexpr uint16_t BondKindCylinder = 0;
constexpr uint16_t BondKindLine = 1;

// Fixed radii the ASC export applies before it writes, whatever the mode.
constexpr uint16_t kAscSphereRadius = kAscRadii.Atom;
constexpr uint16_t kAscBondRadius = kAscRadii.Bond;

// Material names by colour index: 0 to 15 the atom materials, 16 to 18 the
// bond materials chosen by RenderBondMat (the names of SceneMaterials). They
// must match the renderer's material library letter for letter.
extern const std::array<const char*, kMaterialCount> MaterialNames;

// Material of an atom sphere (colour index mod 16) and of every bond cylinder.
const char* AtomMaterial(uint16_t colour);
const char* BondMaterialName(uint8_t renderBondMat);

// Every atom gets a sphere of `radius`. The flag ends true only when the
// molecule has an atom.
void SetAllSpheres(Model& model, DisplayState& display, uint16_t radius);

// Every atom gets a sphere of `percent` of its element's spacefill radius,
// computed as (r div 100) x percent; 100 percent or more gives r itself.
void SetSpacefillSpheres(Model& model, const TypeTable& types, DisplayState& display,
                         uint8_t percent);

// Removes every sphere, but only once spheres were assigned.
void ClearSpheres(Model& model, DisplayState& display);

// Kind 0: every bond a cylinder of `radius`. Other kinds: every bond a line
// bond, its radius left as it was.
void SetAllBonds(Model& model, uint16_t kind, uint16_t radius);

// Hides every bond, but only once spheres were assigned.
void ClearBonds(Model& model, const DisplayState& display);

// Each atom takes its element's colour index.
void AssignAtomColours(Model& model, const TypeTable& types);

// Applies display mode 1 to 4 with the user's radius percentages. Other mode
// numbers change nothing.
void ApplyDisplayMode(Model& model, const TypeTable& types, DisplayState& display,
                      const SceneOptions& options, int mode);

// What a freshly loaded molecule gets before its first mode: line bonds (when
// it has a bond) and element colours.
void PrepareLoadedDisplay(Model& model, const TypeTable& types);

}  // namespace zelto
