// The printable solid: the union of every shown atom sphere and bond
// cylinder (a capsule, so bonds join their atoms without seams) as one
// closed surface in millimetres, the way a slicer wants it.
//
// The described scene gives the spheres and cylinders; the display mode,
// radii, hidden atoms and the turn act as they do in every output, but no
// template is used: the surface is computed. Sizing follows
// the print options (scale or longest side, the thinnest printable part,
// loose atoms left out), then the union is taken as a level set and meshed;
// cavities inside are filled and loose pieces left out unless kept
// (see level_set.h). Pieces that do not touch (the chains of a complex, a
// ligand beside them) are joined by thin struts, or printed apart as asked
// (pieces.h). Scene axes are those of the 3DS export, so the print stands
// up as the preview shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "print/print_options.h"
#include "scene/scene.h"

namespace zelto {

// A closed, outward-oriented triangle mesh without repeated vertices.
// TriangleColours holds the material of the atom under each triangle, an
// index into Materials (the scene's table; both empty unless colours were
// asked for).
struct SolidMesh {
  std::vector<std::array<float, 3>> Vertices;      // millimetres
  std::vector<std::array<uint32_t, 3>> Triangles;  // counter-clockwise seen from outside
  std::vector<MaterialId> TriangleColours;
  std::vector<Material> Materials;
};

// What sizing and meshing did, for the user.
struct SolidReport {
  double MmPerAngstrom = 0;
  std::array<double, 3> SizeMm{};  // extent of the mesh along x, y, z
  double DetailMm = 0;             // voxel size used
  bool Coarsened = false;          // the detail was raised to meet the budget
  uint32_t ThickenedBonds = 0;
  uint32_t ThickenedAtoms = 0;
  uint32_t LeftOutAtoms = 0;
  uint32_t LeftOutWater = 0;       // atoms of water bonded to nothing else
  uint32_t Pieces = 0;             // kept pieces that do not touch each other
  uint32_t Struts = 0;             // struts that join them
  uint32_t Parts = 0;              // closed shells of the mesh: 1 when joined
  std::vector<std::string> Notes;  // sentences for the user, in order
};

enum class SolidStatus {
  Built,
  EmptyScene,        // nothing shown to print
  TooLarge,          // a side would pass the 1 m limit
  TooManyTriangles,  // over the budget even at the coarsest detail
  OutOfMemory,       // the estimate passes the memory limit, or allocation failed
  BadOption,         // an option value outside its range
  NoMesher,          // the mesher module cannot be loaded
};

struct SolidResult {
  SolidStatus Status = SolidStatus::Built;
  std::string Message;  // empty when built
  SolidReport Report;
  bool Ok() const { return Status == SolidStatus::Built; }
};

// Builds the solid of the scene, turned by its rotation. On failure `mesh`
// is left empty and the message names the option to change.
SolidResult BuildSolid(const Scene& scene, const PrintOptions& print, bool wantColours,
                       SolidMesh& mesh);

// "42 x 38 x 31 mm, 412,334 triangles": the figures a save reports.
std::string DescribeSolid(const SolidReport& report, const SolidMesh& mesh);

}  // namespace zelto
