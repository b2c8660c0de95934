// The exports of the molecule as a graph of shared meshes: glTF 2.0 (.glb,
// or .gltf with a .bin) and Wavefront OBJ (with an .mtl). They show the same
// scene as the .3DS export: the display mode's radii and colours, the hidden
// atoms, the bond material, the view's turn and the loaded templates.
#pragma once

#include <string>

#include "base/export_result.h"
#include "model/elements.h"
#include "model/messages.h"
#include "model/model.h"
#include "scene/export_request.h"
#include "scene/gltf_writer.h"
#include "scene/options.h"
#include "scene/templates.h"
#include "view/view.h"

namespace zelto {

enum class GraphFormat { Glb, Gltf, Obj };

struct GraphExportRequest {
  std::string Path;
  GraphFormat Format = GraphFormat::Glb;
  GltfLayout Layout = GltfLayout::NodePerObject;  // glTF only
  double Scale = 1.0;                             // scene units per Angstrom
  bool OneFile = false;                           // .gltf: the buffer inside
};

// Writes the scene as the request's format; the types name the elements in
// the object names (the scene's own).
ExportResult ExportGraph(const GraphExportRequest& request, const Scene& scene,
                         const TemplateStores& templates, MessageSink& messages);

// The writers of the output rows: a .glb, a .gltf and its .bin (or one
// .gltf with the buffer inside, as the options' OneFile asks) and OBJ, in the
// layout (Instancing) and at the scale the scene options give.
ExportResult ExportGlb(const SceneExportRequest& request);
ExportResult ExportGltf(const SceneExportRequest& request);
ExportResult ExportObj(const SceneExportRequest& request);

}  // namespace zelto
