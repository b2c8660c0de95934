// The described cartoon: the cartoon's meshes turned into scene meshes.
#include "scene/describe_cartoon.h"

#include <string>

#include "model/residues.h"
#include "model/secondary_structure.h"
#include "scene/cartoon.h"

namespace zelto {

namespace {

std::string MeshName(const Model& model, const char* group, const CartoonMesh& mesh) {
  std::string name = group;
  const std::string_view chain = NameText(model, mesh.Chain);
  if (!chain.empty() && chain != " ") name.append(" ").append(chain);
  if (mesh.Copy > 0) name.append(" ").append(std::to_string(mesh.Copy + 1));
  return name;
}

SceneMesh SceneMeshOf(const Model& model, const char* group, const CartoonMesh& mesh,
                      const Scene& scene) {
  SceneMesh out;
  out.Name = MeshName(model, group, mesh);
  out.Group = group;
  // Angstrom to model units, the spheres' own.
  const float scale = float(kUnitsPerAngstrom);
  out.Positions.reserve(mesh.VertexCount() * 3);
  out.Normals.reserve(mesh.VertexCount() * 3);
  for (size_t v = 0; v < mesh.VertexCount(); ++v)
    for (int c = 0; c < 3; ++c) {
      out.Positions.push_back(mesh.Positions[v][size_t(c)] * scale);
      out.Normals.push_back(mesh.Normals[v][size_t(c)]);
    }
  out.Indices = mesh.Triangles;
  out.Material = mesh.Atoms.empty() ? scene.BondMaterial : scene.AtomMaterials[mesh.Atoms[0]];
  bool uniform = true;
  out.VertexMaterials.resize(mesh.VertexCount());
  for (size_t v = 0; v < mesh.VertexCount(); ++v) {
    out.VertexMaterials[v] = scene.AtomMaterials[mesh.Atoms[v]];
    uniform = uniform && out.VertexMaterials[v] == out.Material;
  }
  if (uniform) out.VertexMaterials.clear();
  return out;
}

}  // namespace

bool IsCartoonMode(DisplayMode mode) {
  return mode == DisplayCartoon || mode == DisplayTrace;
}

std::vector<uint8_t> DescribeCartoon(const Model& model, const Style& style, Scene& scene) {
  const std::vector<Structure> kinds =
      AssignSecondaryStructure(model, style.SecondaryStructure).Kinds;
  CartoonStyle cartoon;
  cartoon.Trace = style.Mode == DisplayTrace;
  cartoon.HelixCylinders = style.HelixCylinders;
  const char* group = cartoon.Trace ? kTraceGroup : kCartoonGroup;
  for (const CartoonMesh& mesh : BuildCartoon(model, kinds, cartoon, scene.AtomShown))
    if (mesh.TriangleCount() > 0) scene.Meshes.push_back(SceneMeshOf(model, group, mesh, scene));

  // Beside the cartoon: every shown atom of a residue it does not draw,
  // but the waters.
  const std::vector<uint8_t> drawn = CartoonResidues(model, kinds, scene.AtomShown);
  const std::vector<ResidueKind> kindOfName = ResidueKindsOfNames(model);
  std::vector<uint8_t> beside(scene.AtomShown.size(), 0);
  for (size_t r = 0; r < model.Residues.size(); ++r) {
    const Residue& residue = model.Residues[r];
    const bool water =
        residue.Name < kindOfName.size() && kindOfName[residue.Name] == ResidueKind::Water;
    if (drawn[r] || water) continue;
    for (uint32_t a = residue.FirstAtom; a < residue.FirstAtom + residue.AtomCount; ++a)
      beside[a] = scene.AtomShown[a];
  }
  return beside;
}

}  // namespace zelto
