// Saving a molecule for 3-D printing: the solid built and written as binary
// STL or as 3MF with its colours, in one call the converter and the window
// share (through the STL and 3MF output rows). The figures of the print
// (size, triangles) and what sizing changed come back in the result.
#pragma once

#include <string>

#include "base/export_result.h"
#include "print/print_options.h"
#include "print/solid.h"
#include "scene/export_request.h"
#include "scene/scene.h"

namespace zelto {

enum class PrintFormat { Stl, ThreeMf };

// Writes the solid of the scene, turned by its rotation. On success the
// result's Figures say the printed size and triangle count and its Changes
// what sizing and meshing changed; on failure no file is touched and the
// message names the option that changes the outcome.
ExportResult ExportPrintable(const std::string& path, PrintFormat format, const Scene& scene,
                             const PrintOptions& print);

// The writers of the output rows: the request's scene, sized by its
// options' print options.
ExportResult ExportStl(const SceneExportRequest& request);
ExportResult Export3mf(const SceneExportRequest& request);

}  // namespace zelto
