// The solid, then its file.
#include "print/print_export.h"

#include "print/stl_writer.h"
#include "print/threemf_writer.h"

namespace zelto {

namespace {

// Every refusal of the solid touched no file and names what changes it;
// without a molecule there is nothing to say.
ExportStatus StatusOf(SolidStatus status, const Scene& scene) {
  if (status != SolidStatus::EmptyScene) return ExportStatus::Refused;
  return scene.HasMolecule() && scene.Source->AtomCount > 0 ? ExportStatus::EmptyScene
                                                            : ExportStatus::NoMolecule;
}

ExportResult ExportRequest(const SceneExportRequest& request, PrintFormat format) {
  return ExportPrintable(request.path, format, request.scene, request.options.Print);
}

}  // namespace

ExportResult ExportPrintable(const std::string& path, PrintFormat format, const Scene& scene,
                             const PrintOptions& print) {
  SolidMesh mesh;
  const SolidResult solid = BuildSolid(scene, print, format == PrintFormat::ThreeMf, mesh);
  if (!solid.Ok()) return {StatusOf(solid.Status, scene), solid.Message};
  ExportResult result = format == PrintFormat::Stl ? WriteStl(path, mesh) : Write3mf(path, mesh);
  if (result.Ok()) {
    result.Figures = DescribeSolid(solid.Report, mesh);
    result.Changes = solid.Report.Notes;
  }
  return result;
}

ExportResult ExportStl(const SceneExportRequest& request) {
  return ExportRequest(request, PrintFormat::Stl);
}

ExportResult Export3mf(const SceneExportRequest& request) {
  return ExportRequest(request, PrintFormat::ThreeMf);
}

}  // namespace zelto
