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

#include <string>

#include "base/export_result.h"
#include "print/solid.h"
#include "scene/scene.h"

namespace zelto {

// The material of a triangle's colour: its name and diffuse colour become
// the triangle's base material.
const Material& MaterialOf(const SolidMesh& mesh, MaterialId colour);

// The 3D/3dmodel.model part of the package.
std::string ThreeMfModel(const SolidMesh& mesh);

// Writes `mesh` with its triangle colours (one grey material where the mesh
// has none) to `path`, replacing any file there only once the whole file
// was written.
ExportResult Write3mf(const std::string& path, const SolidMesh& mesh);

}  // namespace zelto
