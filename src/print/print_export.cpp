// The solid, then its file.
#include "print/print_export.h"

#include "print/stl_writer.h"
#include "print/threemf_writer.h"

namespace zelto {

namespace {

ExportStatus StatusOf(SolidStatus status) {
  switch (status) {
    case SolidStatus::EmptyScene:
      return ExportStatus::NoMolecule;
    case SolidStatus::OutOfMemory:
      return ExportStatus::OutOfMemory;
    default:
      return ExportStatus::SceneTooLarge;
  }
}

}  // namespace

PrintExportResult ExportPrintable(const std::string& path, PrintFormat format, const Model& model,
                                  const SceneOptions& scene, const Matrix3& rotation,
                                  const PrintOptions& print) {
  PrintExportResult result;
  SolidMesh mesh;
  const SolidResult solid =
      BuildSolid(model, scene, rotation, print, format == PrintFormat::ThreeMf, mesh);
  if (!solid.Ok()) {
    result.Written = {StatusOf(solid.Status), solid.Message};
    return result;
  }
  result.Written = format == PrintFormat::Stl ? WriteStl(path, mesh) : Write3mf(path, mesh);
  if (result.Written.Ok()) {
    result.Figures = DescribeSolid(solid.Report, mesh);
    result.Notes = solid.Report.Notes;
  }
  return result;
}

}  // namespace zelto
