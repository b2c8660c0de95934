// The described scene: what every output draws, as typed primitives with
// their materials, made by Describe (describe.h) from a molecule and a
// style. The outputs (the .3ds, .asc, glTF and OBJ writers, the preview,
// the printable solid) are visitors over it and never look at display
// state of their own.
//
// The primitives are kept in columns (one array per field) rather than as
// objects: a protein of a million atoms is a few flat arrays that the
// writers walk in order and split among threads, and a sphere costs 20
// bytes. Spheres and cylinders are instances of the loaded templates, kept
// in integer model units (1/250 A) and in the file's own axes; each writer
// turns them by Rotation with its own arithmetic, which is what keeps
// every file the same to the byte whatever else changes. Triangle meshes
// (cartoons, surfaces) carry their own vertices.
//
// The materials are a table made for this scene: each primitive names one
// by its index, each name is in the table once, and the table holds every
// material an atom of the molecule takes (so a half bond, a printed bond's
// halves and per-atom data find theirs) and the bond metal. An output that
// defines materials defines those its primitives use, in the order it
// meets them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.h"
#include "model/model.h"
#include "scene/geometry.h"
#include "scene/materials.h"
#include "view/view.h"

namespace zelto {

using MaterialId = uint16_t;

// A material as the renderers take it: its name (the renderer's material
// library spells it so) and its colours, sRGB bytes.
struct Material {
  std::string Name;
  Rgb Ambient, Diffuse, Specular;
  uint8_t Shininess = 0;  // percent, 0 (matt) to 100 (mirror-like highlight)
  friend bool operator==(const Material&, const Material&) = default;
};

Material MaterialOf(const SceneMaterial& material);

// Atoms shown as spheres, in the order they are drawn (file order).
struct SceneSpheres {
  std::vector<ModelPoint> Centres;
  std::vector<uint16_t> Radii;  // model units
  std::vector<MaterialId> Materials;
  std::vector<uint32_t> Atoms;  // the atom's index in the atom list
  size_t Count() const { return Centres.size(); }
};

// Bonds (or half bonds) shown as cylinders, in the order they are drawn
// (the bond list's order, a bond's two halves one after the other). Every
// cylinder has a direction: its two ends differ.
struct SceneCylinders {
  std::vector<ModelPoint> Firsts, Seconds;
  std::vector<uint16_t> Radii;  // model units
  std::vector<MaterialId> Materials;
  // The atoms at the two ends, by index in the atom list: a whole bond's
  // two atoms, or a half bond's one atom twice.
  std::vector<uint32_t> FirstAtoms, SecondAtoms;
  size_t Count() const { return Firsts.size(); }
};

// A triangle mesh of its own (a cartoon, a surface): vertices in model
// units and the file's axes, as the spheres' centres are.
struct SceneMesh {
  std::string Name;
  // The representation it belongs to ("Cartoon", "Trace", "Surface"): the
  // node that holds a glTF scene's meshes of it, the stem of its .3ds
  // objects' names.
  std::string Group;
  std::vector<float> Positions;   // x, y, z per vertex
  std::vector<float> Normals;     // unit length, x, y, z per vertex
  std::vector<uint32_t> Indices;  // three per triangle, counter-clockwise seen from outside
  MaterialId Material = 0;
  // Optional: a material per vertex (a surface coloured by its atoms);
  // empty when the whole mesh is of Material.
  std::vector<MaterialId> VertexMaterials;
};

struct Scene {
  // The molecule described, for names and per-atom data; null for a scene
  // of no molecule.
  const Model* Source = nullptr;
  const TypeTable* Types = nullptr;

  std::vector<Material> Materials;
  std::vector<MaterialId> AtomMaterials;  // every atom's material, by index in the atom list
  std::vector<uint8_t> AtomShown;         // 1 for every atom the style shows, by index
  MaterialId BondMaterial = 0;            // the bond metal
  // Cylinders are half bonds in their atoms' materials, not whole bonds in
  // the bond metal (the preview draws the metal grey).
  bool BondsInAtomColours = false;

  SceneCylinders Cylinders;
  SceneSpheres Spheres;
  std::vector<SceneMesh> Meshes;
  uint32_t BondsShown = 0;  // the bonds the cylinders draw, a bond in two halves once

  // What the user should know of the colours (a file without the data the
  // scheme colours by, B-factors read as pLDDT fractions), a sentence each.
  std::vector<std::string> Notes;
  // Why the style's selection shows nothing (a fault at its column, or no
  // atom taken); the scene then shows no atom, and no output is written.
  std::string Problem;

  Matrix3 Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  int64_t ModelRadius = 0;  // centre to farthest atom: frames the lights and camera

  bool HasMolecule() const { return Source && Source->CurrentMolecule; }
  // False for a scene of lights alone (sticks mode of a molecule without
  // bonds, every atom hidden), which no export writes.
  bool HasObjects() const {
    return Spheres.Count() > 0 || Cylinders.Count() > 0 || !Meshes.empty();
  }
  const Atom& AtomAt(uint32_t index) const { return Source->CurrentMolecule->AtomList[index]; }
};

// The atoms and bonds a scene shows, as its outputs draw them: the spheres,
// and the bonds of the cylinders (a bond in two halves counted once).
struct ShownCounts {
  uint32_t Atoms = 0, Bonds = 0;
};
inline ShownCounts CountShown(const Scene& scene) {
  return {uint32_t(scene.Spheres.Count()), scene.BondsShown};
}

// The id of the material of this name, added to the table when new.
MaterialId AddMaterial(Scene& scene, const Material& material);

// The materials the primitives use, each once, in the order the outputs meet
// them: the cylinders, then the spheres, then the meshes.
std::vector<MaterialId> MaterialsInUse(const Scene& scene);

}  // namespace zelto
