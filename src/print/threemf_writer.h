// 3MF of a printable solid: the same closed mesh as the STL, in
// millimetres, with a base material per atom colour on every triangle, so a
// multi-colour printer or a slicer's paint tools see the elements. Written
// through lib3mf, the 3MF Consortium's own library.
#pragma once

#include <string>

#include "print/solid.h"
#include "scene/export_result.h"

namespace zelto {

// Writes `mesh` with its triangle colours (black where the mesh has none)
// to `path`, replacing any file there only once the whole file was written.
ExportResult Write3mf(const std::string& path, const SolidMesh& mesh);

}  // namespace zelto
