// The output rows.
#include "app/output_formats.h"

#include <algorithm>
#include <filesystem>

#include "base/text.h"
#include "print/print_export.h"
#include "scene/asc_writer.h"
#include "scene/export3ds.h"
#include "scene/export_graph.h"
#include "scene/gltf_writer.h"
#include "scene/obj_writer.h"

namespace zelto {
const std::vector<OutputFormat>& OutputFormats() {
  // What each kind of output follows: a .3ds everything of the window's
  // scene, an .asc neither the turn nor the display mode, the glTF and OBJ
  // scenes the scale as well, a print its own options and no template.
  constexpr OutputSupport k3ds{.Turn = true,
                               .Mode = true,
                               .Materials = true,
                               .Shadows = true,
                               .ClassicElementMaterials = true};
  constexpr OutputSupport kAsc{.ClassicElementMaterials = true};
  constexpr OutputSupport kGltf{.Turn = true, .Mode = true, .Scale = true, .Instancing = true};
  constexpr OutputSupport kObj{.Turn = true, .Mode = true, .Scale = true};
  constexpr OutputSupport kPrint{.Turn = true, .Mode = true, .Templates = false, .Print = true};
  static const std::vector<OutputFormat> formats = {
      {"3ds", "3DS", {".3ds"}, {}, StreamForm::AsWritten, "Fichier 3DS", "*.3DS", &Export3ds, k3ds},
      {"asc", "ASC", {".asc"}, {}, StreamForm::AsWritten, "Fichier ASC", "*.ASC", &ExportAsc, kAsc},
      {"glb",
       "glTF",
       {".glb"},
       {},
       StreamForm::AsWritten,
       "glTF 2.0 binary scene",
       "*.glb",
       &ExportGlb,
       kGltf},
      {"gltf",
       "glTF",
       {".gltf"},
       {{".bin", &BinaryPathFor}},
       StreamForm::OneFile,
       "glTF 2.0 scene and its .bin",
       "*.gltf",
       &ExportGltf,
       kGltf},
      {"obj",
       "OBJ",
       {".obj"},
       {{".mtl", &MaterialLibraryPathFor}},
       StreamForm::Refused,
       "Wavefront OBJ scene",
       "*.obj",
       &ExportObj,
       kObj},
      // One closed solid in millimetres for 3-D printing; the 3MF one in
      // the atoms' colours.
      {"stl",
       "STL",
       {".stl"},
       {},
       StreamForm::AsWritten,
       "STL solid for 3-D printing",
       "*.stl",
       &ExportStl,
       kPrint},
      {"3mf",
       "3MF",
       {".3mf"},
       {},
       StreamForm::AsWritten,
       "3MF solid in colour for 3-D printing",
       "*.3mf",
       &Export3mf,
       kPrint},
  };
  return formats;
}

const OutputFormat* OutputFormatNamed(std::string_view name) {
  for (const OutputFormat& format : OutputFormats())
    if (format.Name == name) return &format;
  return nullptr;
}

const OutputFormat* OutputFormatOfPath(std::string_view path) {
  // Just the last extension counts, dot included: "/out/Scene.GLB" gives ".GLB" and finds the glTF
  // row. A path without one gives an empty string, which matches no row.
  const std::string extension = std::filesystem::path(path).extension().string();
  for (const OutputFormat& format : OutputFormats())
    for (std::string_view own : format.Extensions)
      if (EqualIgnoringCase(own, extension)) return &format;
  return nullptr;
}

bool Streamable(const OutputFormat& format) {
  return format.Stream != StreamForm::Refused;
}

std::vector<std::string> FilesWritten(const OutputFormat& format, const std::string& path,
                                      bool sideFilesInside) {
  std::vector<std::string> files{path};
  if (sideFilesInside && format.Stream == StreamForm::OneFile) return files;
  for (const SideFile& side : format.SideFiles) files.push_back(side.PathFor(path));
  return files;
}

const OutputFormat& ThreeDsOutput() {
  return *OutputFormatNamed("3ds");
}

const OutputFormat& AscOutput() {
  return *OutputFormatNamed("asc");
}

const OutputFormat& GlbOutput() {
  return *OutputFormatNamed("glb");
}

const OutputFormat& GltfOutput() {
  return *OutputFormatNamed("gltf");
}

const OutputFormat& ObjOutput() {
  return *OutputFormatNamed("obj");
}

const OutputFormat& StlOutput() {
  return *OutputFormatNamed("stl");
}

const OutputFormat& ThreeMfOutput() {
  return *OutputFormatNamed("3mf");
}

}  // namespace zelto
