// Binary STL of a printable solid: the format every slicer reads. Written
// by us: the format is one header, a count and a fixed record per triangle,
// too small to take a library for.
#pragma once

#include <string>

#include "base/export_result.h"
#include "print/solid.h"

namespace zelto {

// Writes `mesh` (millimetres) to `path`, replacing any file there only once
// the whole file was written.
ExportResult WriteStl(const std::string& path, const SolidMesh& mesh);

}  // namespace zelto
