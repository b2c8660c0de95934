// 3MF of a printable solid: the same closed mesh as the STL, in
// millimetres, with a base material per colour on every triangle, so a
// multi-colour printer or a slicer's paint tools see the elements; the
// object's default material, which readers without per-triangle colours
// show, is the colour of most triangles.
//
// Written by us as the plain 3MF XML in a ZIP package rather than through
// lib3mf 1.8: that library ends every package with a Zip64 directory
// record, even a small one, and common readers (assimp 5.2 among them)
// cannot open such a file. The 3MF core needs only a handful of elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/export_result.h"
#include "print/solid.h"
#include "scene/scene.h"

namespace zelto {

// The material of a triangle's colour: its name and diffuse colour become
// the triangle's base material.
const Material& MaterialOf(const SolidMesh& mesh, MaterialId colour);

// The 3D/3dmodel.model part of the package in pieces, each made on its
// own, so the package's threads make and deflate them side by side: the
// head with the materials, the vertices 65,536 at a time, the turn to the
// triangles, the triangles 65,536 at a time, and the tail.
class ThreeMfModelText {
 public:
  explicit ThreeMfModelText(const SolidMesh& mesh);
  size_t Pieces() const { return vertexPieces_ + trianglePieces_ + 3; }
  std::string Piece(size_t index) const;

 private:
  const SolidMesh& mesh_;
  std::vector<uint32_t> triangleMaterial_;
  std::string head_;
  size_t vertexPieces_ = 0, trianglePieces_ = 0;
};

// The whole part: the pieces joined.
std::string ThreeMfModel(const SolidMesh& mesh);

// Writes `mesh` with its triangle colours (one grey material where the mesh
// has none) to `path`, replacing any file there only once the whole file
// was written.
ExportResult Write3mf(const std::string& path, const SolidMesh& mesh);

}  // namespace zelto
