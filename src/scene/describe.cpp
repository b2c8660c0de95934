// The shown atoms and bonds of a molecule, sized and coloured by a style.
#include "scene/describe.h"

#include <algorithm>
#include <array>

#include "model/selection.h"
#include "scene/colour_schemes.h"
#include "scene/describe_cartoon.h"

namespace zelto {

namespace {

// What the style makes of spheres and bonds.
struct Sizes {
  bool Spheres = false, Bonds = false;
  bool SpacefillSpheres = false;  // each atom its element's radius at SpherePercent
  uint8_t SpherePercent = 100;
  uint16_t SphereRadius = 0;  // when not spacefill
  uint16_t BondRadius = 0;
};

Sizes SizesOf(const Style& style, const Model& model) {
  Sizes sizes;
  if (style.Fixed) {
    sizes.Spheres = sizes.Bonds = true;
    sizes.SphereRadius = style.Fixed->Atom;
    sizes.BondRadius = style.Fixed->Bond;
    return sizes;
  }
  const SceneOptions& options = style.Options;
  switch (style.Mode) {
    case DisplaySticks:
      sizes.Bonds = true;
      sizes.BondRadius = SticksBondRadius(model.AtomCount);
      break;
    case DisplaySpacefill:
      sizes.Spheres = sizes.SpacefillSpheres = true;
      break;
    case DisplayBallStick:
    case DisplayCartoon:  // what the cartoon does not draw
    case DisplayTrace:
      sizes.Spheres = sizes.Bonds = true;
      sizes.SphereRadius = BallStickAtomRadius(options);
      sizes.BondRadius = BallStickBondRadius(options);
      break;
    case DisplayBallStickCpk:
      sizes.Spheres = sizes.Bonds = sizes.SpacefillSpheres = true;
      sizes.SpherePercent = options.AtomBallStickWaal;
      sizes.BondRadius = BallStickCpkBondRadius(options);
      break;
    default:
      break;
  }
  return sizes;
}

// The element and the material of each atom type, found once per type
// rather than once per atom.
class TypeColours {
 public:
  TypeColours(const TypeTable& types, Scene& scene) : types_(types), scene_(scene) {
    element_.fill(-1);
    slotId_.fill(kNone);
  }

  int Element(uint8_t type) {
    int16_t& element = element_[type];
    if (element < 0) element = static_cast<int16_t>(ElementOfName(types_.Names[type]));
    return element;
  }

  // The element's material, as the element table names it.
  MaterialId MaterialOfType(uint8_t type) {
    return MaterialOfSlot(ElementTable[size_t(Element(type))].Colour % kAtomMaterialCount);
  }

  MaterialId MaterialOfSlot(size_t slot) {
    uint32_t& id = slotId_[slot];
    if (id == kNone) id = AddMaterial(scene_, MaterialOf(SceneMaterials[slot]));
    return MaterialId(id);
  }

 private:
  static constexpr uint32_t kNone = ~uint32_t{0};
  const TypeTable& types_;
  Scene& scene_;
  std::array<int16_t, kMaxTypeNames> element_;
  std::array<uint32_t, kMaterialCount> slotId_;
};

ModelPoint PositionOf(const Atom& atom) {
  return {atom.X, atom.Y, atom.Z};
}

int32_t Halfway(int32_t a, int32_t b) {
  return static_cast<int32_t>((int64_t{a} + b) / 2);
}

ModelPoint Midpoint(ModelPoint a, ModelPoint b) {
  return {Halfway(a.X, b.X), Halfway(a.Y, b.Y), Halfway(a.Z, b.Z)};
}

void AddCylinder(SceneCylinders& cylinders, ModelPoint first, ModelPoint second, uint16_t radius,
                 MaterialId material, uint32_t firstAtom, uint32_t secondAtom) {
  // Two atoms on one spot give a bond without direction; no output can draw it.
  if (first == second) return;
  cylinders.Firsts.push_back(first);
  cylinders.Seconds.push_back(second);
  cylinders.Radii.push_back(radius);
  cylinders.Materials.push_back(material);
  cylinders.FirstAtoms.push_back(firstAtom);
  cylinders.SecondAtoms.push_back(secondAtom);
}

// `only`: when not empty, the atoms (one flag each) whose spheres and
// bonds are drawn, of those shown.
void DescribeBonds(const Model& model, const Style& style, const Sizes& sizes,
                   const std::vector<uint8_t>& only, Scene& scene) {
  if (!sizes.Bonds || sizes.BondRadius == 0) return;
  const bool halves = style.Options.BondColoursByAtoms;
  SceneCylinders& cylinders = scene.Cylinders;
  const size_t count = model.CurrentMolecule->BondList.size() * (halves ? 2 : 1);
  cylinders.Firsts.reserve(count);
  cylinders.Seconds.reserve(count);
  cylinders.Radii.reserve(count);
  cylinders.Materials.reserve(count);
  cylinders.FirstAtoms.reserve(count);
  cylinders.SecondAtoms.reserve(count);
  const uint16_t radius = sizes.BondRadius;
  for (const Bond& bond : model.CurrentMolecule->BondList) {
    if (!bond.First || !bond.Second) continue;
    const Atom& first = *bond.First;
    const Atom& second = *bond.Second;
    // A bond is shown with both its atoms (hidden hydrogens, the selection).
    if (!scene.AtomShown[first.Index] || !scene.AtomShown[second.Index]) continue;
    if (!only.empty() && !(only[first.Index] && only[second.Index])) continue;
    const ModelPoint a = PositionOf(first), b = PositionOf(second);
    const size_t before = cylinders.Count();
    if (halves) {
      // Two halves that meet at the midpoint, each of one atom's material.
      const ModelPoint middle = Midpoint(a, b);
      AddCylinder(cylinders, a, middle, radius, scene.AtomMaterials[first.Index], first.Index,
                  first.Index);
      AddCylinder(cylinders, middle, b, radius, scene.AtomMaterials[second.Index], second.Index,
                  second.Index);
    } else {
      AddCylinder(cylinders, a, b, radius, scene.BondMaterial, first.Index, second.Index);
    }
    if (cylinders.Count() > before) ++scene.BondsShown;
  }
}

void DescribeAtoms(const Model& model, const Sizes& sizes, const std::vector<uint8_t>& only,
                   TypeColours& colours, Scene& scene) {
  if (!sizes.Spheres) return;
  SceneSpheres& spheres = scene.Spheres;
  const size_t count = model.CurrentMolecule->AtomList.size();
  spheres.Centres.reserve(count);
  spheres.Radii.reserve(count);
  spheres.Materials.reserve(count);
  spheres.Atoms.reserve(count);
  uint32_t index = 0;
  for (const Atom& atom : model.CurrentMolecule->AtomList) {
    const uint32_t i = index++;
    if (!scene.AtomShown[i] || (!only.empty() && !only[i])) continue;
    uint16_t radius = sizes.SphereRadius;
    if (sizes.SpacefillSpheres)
      radius = SpacefillSphereRadius(colours.Element(atom.TypeIndex), model.HasHydrogen,
                                     sizes.SpherePercent);
    spheres.Centres.push_back(PositionOf(atom));
    spheres.Radii.push_back(radius);
    spheres.Materials.push_back(scene.AtomMaterials[i]);
    spheres.Atoms.push_back(i);
  }
}

// Each atom in its colour scheme's material: a plastic of the scheme's
// colour, named as the scheme names it.
void ColourByScheme(const Model& model, const TypeTable& types, const Style& style, Scene& scene) {
  AtomColours colours = ColourAtoms(model, types, style.Colour, style.SecondaryStructure);
  std::vector<MaterialId> ids;
  ids.reserve(colours.Materials.size());
  for (SchemeMaterial& material : colours.Materials)
    ids.push_back(
        AddMaterial(scene, Material{std::move(material.Name), material.Colour, material.Colour,
                                    kPlasticHighlight, kPlasticShininess}));
  for (size_t i = 0; i < colours.OfAtom.size(); ++i)
    scene.AtomMaterials[i] = ids[colours.OfAtom[i]];
  scene.Notes = std::move(colours.Notes);
}

}  // namespace

Scene Describe(const Model& model, const TypeTable& types, const Style& style) {
  Scene scene;
  scene.Source = &model;
  scene.Types = &types;
  scene.Rotation = style.Rotation;
  scene.ModelRadius = style.ModelRadius;
  scene.BondsInAtomColours = style.Options.BondColoursByAtoms;
  if (!model.CurrentMolecule) return scene;

  // The bond metal first, then each atom's material and whether it shows.
  TypeColours colours(types, scene);
  scene.BondMaterial = colours.MaterialOfSlot(BondMaterialIndex(style.Options.RenderBondMat));
  const std::deque<Atom>& atoms = model.CurrentMolecule->AtomList;
  scene.AtomMaterials.resize(atoms.size());
  scene.AtomShown.resize(atoms.size());
  const bool classic =
      style.Colour.Scheme == ColourScheme::Element && style.ClassicElementMaterials;
  const AtomFilter filter = FilterAtoms(model, types, style.Selection, style.HideWater);
  scene.Problem = filter.Error;
  uint32_t index = 0;
  for (const Atom& atom : atoms) {
    const uint32_t i = index++;
    if (classic) scene.AtomMaterials[i] = colours.MaterialOfType(atom.TypeIndex);
    const bool hidden = (style.Options.HideHydrogens && (atom.Flags & IsHydrogen)) ||
                        (style.Options.HideUnbonded && (atom.Flags & Unbonded)) || !filter.Ok() ||
                        !filter.Takes(i);
    scene.AtomShown[i] = hidden ? 0 : 1;
  }
  if (!classic) ColourByScheme(model, types, style, scene);

  const Sizes sizes = SizesOf(style, model);
  std::vector<uint8_t> only;
  if (!style.Fixed && IsCartoonMode(style.Mode)) {
    only = DescribeCartoon(model, style, scene);
    // Nothing beside the cartoon: an empty mask would mean every atom.
    if (std::find(only.begin(), only.end(), 1) == only.end()) return scene;
  }
  DescribeBonds(model, style, sizes, only, scene);
  DescribeAtoms(model, sizes, only, colours, scene);
  return scene;
}

}  // namespace zelto
