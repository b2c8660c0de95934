// The .3DS export through the Trivex library.
//
// The library learns every chunk length from a silent first pass and then
// writes the file front to back, so the scene is generated twice with exactly
// the same calls: the definitions of the materials the scene's primitives
// use (unless the options turn them off), the spotlights, then the
// cylinders, then the spheres, each turned by the scene's rotation.
#pragma once

#include <cstdint>
#include <string>

#include "base/export_result.h"
#include "scene/export_request.h"

namespace zelto {

// Writes the request's scene as a .3DS file at its path. The library
// writes a temporary file beside the target (its path must fit the
// library's 239 bytes), which replaces the target only when complete.
ExportResult Export3ds(const SceneExportRequest& request);

}  // namespace zelto
