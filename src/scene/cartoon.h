// Cartoons and traces of a molecule's polymers as triangle meshes: a smooth
// spline through the C-alpha atoms of each protein chain (the phosphates of
// a nucleic acid), swept with a cross-section that follows the secondary
// structure. Helices are flat ribbons (or thick tubes), strands flat arrows,
// everything else a round tube; nucleic acids are a tube with a stick from
// the backbone to each base. The ribbon's width follows each residue's
// carbonyl direction, so a helix ribbon faces outwards and a strand lies in
// its sheet. A trace is the tube alone. Chain breaks (a missing residue, a
// gap longer than a peptide or phosphodiester link) end the tube.
//
// Every piece of tube is closed at both ends, so each mesh is a set of
// watertight shells; vertices carry smooth normals, and each vertex takes
// the colour of one atom (the C-alpha or phosphate of its residue), so that
// any colour scheme of atoms colours the cartoon residue by residue.
// Lengths are Angstrom, in the file's own axes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"
#include "model/secondary_structure.h"

namespace zelto {

struct CartoonStyle {
  bool Trace = false;           // a tube through the C-alpha (or phosphate) atoms only
  bool HelixCylinders = false;  // helices as thick tubes along their axes, not ribbons
  // Cross-sections, Angstrom: half-widths along the ribbon and half-thicknesses across it.
  double TubeRadius = 0.3;
  double TraceRadius = 0.45;
  double HelixHalfWidth = 1.2, HelixHalfThickness = 0.25;
  double StrandHalfWidth = 1.0, StrandHalfThickness = 0.25;
  double ArrowHalfWidth = 1.7;
  double CylinderRadius = 2.2;
  double BaseRadius = 0.45;
  // Extra thickness in Angstrom added to every cross-section (a print
  // thickens thin parts); 0 for the screen.
  double Thicken = 0;
  // Spline samples per residue and vertices around a cross-section; 0:
  // chosen by the molecule's size (CartoonDetailFor).
  int Samples = 0, Sides = 0;
};

struct CartoonDetail {
  int Samples = 8, Sides = 12;
};
// The detail of a cartoon of `residues` residues: fine for a small protein,
// coarser for an assembly, so that its meshes stay a size viewers and files
// take.
CartoonDetail CartoonDetailFor(size_t residues);

// One chain's cartoon (of one copy of an assembly).
struct CartoonMesh {
  uint32_t Chain = 0;  // name id of the chain
  uint16_t Copy = 0;
  std::vector<std::array<float, 3>> Positions;
  std::vector<std::array<float, 3>> Normals;  // unit length
  std::vector<uint32_t> Atoms;                // per vertex: the atom whose colour it takes
  std::vector<uint32_t> Triangles;  // three vertex indices each, counter-clockwise outside
  size_t VertexCount() const { return Positions.size(); }
  size_t TriangleCount() const { return Triangles.size() / 3; }
};

// The cartoon of the residues whose C-alpha (phosphate) atom `shown` marks
// (one flag per atom; empty: every atom), with the secondary structure
// `kinds` (one per Model::Residues entry). Chains without two linked
// residues give no mesh.
std::vector<CartoonMesh> BuildCartoon(const Model& model, const std::vector<Structure>& kinds,
                                      const CartoonStyle& style,
                                      const std::vector<uint8_t>& shown = {});

// Which residues (one flag per Model::Residues entry) the cartoon of the
// same arguments draws: those of a run of at least two linked residues.
std::vector<uint8_t> CartoonResidues(const Model& model, const std::vector<Structure>& kinds,
                                     const std::vector<uint8_t>& shown = {});

}  // namespace zelto
