// Display modes: the six operations that write radii, draw bits and colours
// into the records, and the four modes built from them.
#include "scene/display.h"

#include "view/view.h"

namespace zelto {

namespace {

std::array<const char*, kMaterialCount> NamesOfMaterials() {
  std::array<const char*, kMaterialCount> names{};
  for (int i = 0; i < kMaterialCount; ++i) names[i] = SceneMaterials[i].Name;
  return names;
}

}  // namespace

const std::array<const char*, kMaterialCount> MaterialNames = NamesOfMaterials();

const char* AtomMaterial(uint16_t colour) {
  return AtomSceneMaterial(colour).Name;
}

const char* BondMaterialName(uint8_t renderBondMat) {
  return BondSceneMaterial(renderBondMat).Name;
}

void SetAllSpheres(Model& model, DisplayState& display, uint16_t radius) {
  if (!model.CurrentMolecule) return;
  display.SpheresAssigned = false;
  for (Atom& atom : model.CurrentMolecule->AtomList) {
    atom.Flags |= DrawSphere;
    atom.Radius = radius;
    display.SpheresAssigned = true;
  }
}

void SetSpacefillSpheres(Model& model, const TypeTable& types, DisplayState& display,
                         uint8_t percent) {
  if (!model.CurrentMolecule) return;
  display.SpheresAssigned = true;
  for (Atom& atom : model.CurrentMolecule->AtomList) {
    const uint16_t full = SpacefillRadius(ElementOfAtom(types, atom), model.HasHydrogen);
    // Integer order matters: 275 at 50 percent is 100, not 137.
    atom.Radius = percent < 100 ? static_cast<uint16_t>(full / 100 * percent) : full;
    atom.Flags |= DrawSphere;
  }
}

void ClearSpheres(Model& model, DisplayState& display) {
  if (!model.CurrentMolecule || !display.SpheresAssigned) return;
  display.SpheresAssigned = false;
  for (Atom& atom : model.CurrentMolecule->AtomList) atom.Flags &= ~DrawSphere;
}

void SetAllBonds(Model& model, uint16_t kind, uint16_t radius) {
  if (!model.CurrentMolecule) return;
  for (Bond& bond : model.CurrentMolecule->BondList) {
    bond.Flags &= ~(DrawLine | DrawCylinder);
    if (kind == BondKindCylinder) {
      bond.Flags |= DrawCylinder;
      bond.Radius = radius;
    } else {
      bond.Flags |= DrawLine;
    }
  }
}

void ClearBonds(Model& model, const DisplayState& display) {
  if (!model.CurrentMolecule || !display.SpheresAssigned) return;
  for (Bond& bond : model.CurrentMolecule->BondList) bond.Flags &= ~(DrawLine | DrawCylinder);
}

void AssignAtomColours(Model& model, const TypeTable& types) {
  if (!model.CurrentMolecule) return;
  for (Atom& atom : model.CurrentMolecule->AtomList)
    atom.Colour = ElementTable[ElementOfAtom(types, atom)].Colour;
}

void ApplyDisplayMode(Model& model, const TypeTable& types, DisplayState& display,
                      const SceneOptions& options, int mode) {
  switch (mode) {
    case DisplaySticks:
      ClearSpheres(model, display);
      SetAllBonds(model, BondKindCylinder, SticksBondRadius(model.AtomCount));
      break;
    case DisplaySpacefill:
      SetSpacefillSpheres(model, types, display, 100);
      ClearBonds(model, display);
      break;
    case DisplayBallStick:
      SetAllSpheres(model, display, BallStickAtomRadius(options));
      SetAllBonds(model, BondKindCylinder, BallStickBondRadius(options));
      break;
    case DisplayBallStickCpk:
      SetSpacefillSpheres(model, types, display, options.AtomBallStickWaal);
      SetAllBonds(model, BondKindCylinder, BallStickCpkBondRadius(options));
      break;
    default:
      break;
  }
}

void PrepareLoadedDisplay(Model& model, const TypeTable& types) {
  if (!model.CurrentMolecule) return;
  if (model.BondCount >= 1) SetAllBonds(model, BondKindLine, 0);
  AssignAtomColours(model, types);
}

}  // namespace zelto
