// Diagnostic plot of the cylinder template: every visible edge as a pen-up,
// pen-down pair in a plotter file, the template drawn in an oblique view in
// which a vertex (x, y, z) lands at (x + z/2, y + z/2). Lets a template's
// geometry and edge flags be checked on a plot viewer.
#pragma once

#include <string>

#include "base/export_result.h"
#include "scene/templates.h"

namespace zelto {

// Written in the current directory.
constexpr const char* kPlotFileName = "test.plt";

// Writes the plot of the cylinder store (an empty file when no template is
// loaded). The file replaces `path` only when complete.
ExportResult PlotCylinderTemplate(const TemplateStore& cylinder,
                                  const std::string& path = kPlotFileName);

}  // namespace zelto
