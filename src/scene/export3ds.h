// The .3DS export through the Trivex library.
//
// The library learns every chunk length from a silent first pass and then
// writes the file front to back, so the scene is generated twice with exactly
// the same calls: the definitions of the materials the scene uses (unless
// the options turn them off), spotlights, then bonds, then atoms. The scene is that of the
// current display mode, turned as the preview shows it.
#pragma once

#include <cstdint>
#include <string>

#include "base/export_result.h"
#include "model/messages.h"
#include "model/model.h"
#include "scene/emit.h"
#include "scene/export_request.h"
#include "scene/options.h"
#include "scene/templates.h"
#include "scene/trivex_calls.h"
#include "view/view.h"

namespace zelto {

// Writes the molecule as a .3DS file at the request's path. The library
// writes a temporary file beside the target (its path must fit the
// library's 239 bytes), which replaces the target only when complete.
ExportResult Export3ds(const SceneExportRequest& request);

}  // namespace zelto
