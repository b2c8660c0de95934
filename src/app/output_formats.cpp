// The output rows.
#include "app/output_formats.h"

#include <algorithm>
#include <filesystem>

#include "base/text.h"
#include "print/print_export.h"
#include "scene/asc_writer.h"
#include "scene/export3ds.h"
#include "scene/export_graph.h"

namespace zelto {
const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = {
      {"3ds", "3DS", {".3ds"}, "Fichier 3DS", "*.3DS", &Export3ds, {true, true, true}},
      {"asc", "ASC", {".asc"}, "Fichier ASC", "*.ASC", &ExportAsc, {false, false, false}},
      {"gltf",
       "glTF",
       {".glb", ".gltf"},
       "glTF 2.0 scene",
       "*.glb *.gltf",
       &ExportGltf,
       {true, true, false}},
      {"obj", "OBJ", {".obj"}, "Wavefront OBJ scene", "*.obj", &ExportObj, {true, true, false}},
      // One closed solid in millimetres for 3-D printing; the 3MF one in
      // the atoms' colours.
      {"stl",
       "STL",
       {".stl"},
       "STL solid for 3-D printing",
       "*.stl",
       &ExportStl,
       {true, true, false, false}},
      {"3mf",
       "3MF",
       {".3mf"},
       "3MF solid in colour for 3-D printing",
       "*.3mf",
       &Export3mf,
       {true, true, false, false}},
  };
  return formats;
}

const OutputFormat* OutputFormatNamed(std::string_view name) {
  for (const OutputFormat& format : OutputFormats())
    if (format.Name == name) return &format;
  return nullptr;
}

const OutputFormat* OutputFormatOfPath(std::string_view path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  for (const OutputFormat& format : OutputFormats())
    for (std::string_view own : format.Extensions)
      if (EqualIgnoringCase(own, extension)) return &format;
  return nullptr;
}

const OutputFormat& ThreeDsOutput() {
  return *OutputFormatNamed("3ds");
}

const OutputFormat& AscOutput() {
  return *OutputFormatNamed("asc");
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
