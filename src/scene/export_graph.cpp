// Checks, graph building and the writer of each graph format.
#include "scene/export_graph.h"

#include <cmath>
#include <string_view>

#include "base/quoting.h"
#include "base/text.h"
#include "scene/obj_writer.h"
#include "scene/scene_graph.h"

namespace zelto {

ExportResult ExportGraph(const GraphExportRequest& request, const Scene& scene,
                         const TemplateStores& templates, MessageSink& messages) {
  if (!scene.HasMolecule()) return {ExportStatus::NoMolecule, "No molecule is loaded"};
  if (!templates.BothLoaded())
    return {ExportStatus::TemplatesMissing, "Load the sphere and the cylinder templates first"};
  if (!(request.Scale > 0) || !std::isfinite(request.Scale))
    return {ExportStatus::CannotCreate, "The scale must be a positive number"};
  messages.Beep();

  SceneGraph graph;
  if (!BuildSceneGraph(scene, templates, {request.Scale}, graph))
    return {ExportStatus::OutOfMemory, "Not enough memory to export " + QuotedName(request.Path)};
  if (graph.Atoms.empty() && graph.Bonds.empty())
    return {ExportStatus::EmptyScene, kNothingToExportText};
  if ((!graph.Atoms.empty() && graph.Sphere.Indices.empty()) ||
      (!graph.Bonds.empty() && graph.Cylinder.Indices.empty()))
    return {ExportStatus::TemplatesMissing,
            "A template has no faces to show: load another sphere or cylinder template"};
  // Without the type table every name is blank: no element symbol is named.
  TypeTable blank;
  blank.Names.fill(TypeName{' ', ' ', ' ', ' '});
  const TypeTable& types = scene.Types ? *scene.Types : blank;
  switch (request.Format) {
    case GraphFormat::Glb:
      return WriteGltfFile(request.Path, graph, types, request.Layout, GltfContainer::Binary);
    case GraphFormat::Gltf:
      return WriteGltfFile(request.Path, graph, types, request.Layout,
                           request.OneFile ? GltfContainer::Embedded : GltfContainer::Separate);
    case GraphFormat::Obj:
      return WriteObjFile(request.Path, graph, types);
  }
  return {ExportStatus::CannotCreate, "Unknown scene format"};
}

namespace {

ExportResult ExportAs(const SceneExportRequest& request, GraphFormat format) {
  const GltfLayout layout =
      request.options.Instancing ? GltfLayout::Instanced : GltfLayout::NodePerObject;
  return ExportGraph({request.path, format, layout, request.options.Scale, request.options.OneFile},
                     request.scene, request.templates, request.messages);
}

}  // namespace

ExportResult ExportGlb(const SceneExportRequest& request) {
  return ExportAs(request, GraphFormat::Glb);
}

ExportResult ExportGltf(const SceneExportRequest& request) {
  return ExportAs(request, GraphFormat::Gltf);
}

// The OBJ writer is not given the layout, so Instancing has no effect here, while the scale still
// applies.
ExportResult ExportObj(const SceneExportRequest& request) {
  return ExportAs(request, GraphFormat::Obj);
}

}  // namespace zelto
