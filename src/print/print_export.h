// Saving a molecule for 3-D printing: the solid built and written as binary
// STL or as 3MF with its colours, in one call the converter and the window
// share. The figures of the print (size, triangles) and what sizing changed
// come back for the user.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"
#include "print/print_options.h"
#include "print/solid.h"
#include "scene/export_result.h"
#include "scene/options.h"
#include "view/view.h"

namespace zelto {

enum class PrintFormat { Stl, ThreeMf };

struct PrintExportResult {
  ExportResult Written;            // as every export reports
  std::string Figures;             // "29.9 x 28.7 x 33 mm, 807,408 triangles"; empty on failure
  std::vector<std::string> Notes;  // what sizing and meshing changed
};

PrintExportResult ExportPrintable(const std::string& path, PrintFormat format, const Model& model,
                                  const SceneOptions& scene, const Matrix3& rotation,
                                  const PrintOptions& print);

}  // namespace zelto
