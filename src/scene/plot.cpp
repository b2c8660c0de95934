// The plot dump of the cylinder template's visible edges.
#include "scene/plot.h"

#include <cerrno>
#include <cstring>

#include "base/quoting.h"
#include "base/replace_file.h"
#include "view/view.h"

namespace zelto {

namespace {

void AppendPlotPoint(std::string& text, const char* command, const VertexList& vertices,
                     uint16_t number) {
  float x = 0, y = 0, z = 0;
  GetVertex(vertices, uint32_t{number} + 1, x, y, z);
  // Oblique view: depth moves a point up and to the right by half of it.
  text += command;
  text += std::to_string(RoundEven(double{x} + double{z} / 2));
  text += ',';
  text += std::to_string(RoundEven(double{y} + double{z} / 2));
  text += "\r\n";
}

void AppendEdge(std::string& text, const VertexList& vertices, uint16_t p, uint16_t q) {
  if (p >= vertices.Count() || q >= vertices.Count()) return;
  AppendPlotPoint(text, "pu ", vertices, p);
  AppendPlotPoint(text, "pd ", vertices, q);
}

}  // namespace

ExportResult PlotCylinderTemplate(const TemplateStore& cylinder, const std::string& path) {
  std::string text;
  if (cylinder.Loaded) {
    const uint16_t count = cylinder.Faces.Count();
    for (uint32_t k = 1; k <= count; ++k) {
      FullFace face;
      if (!GetFullFace(cylinder.Faces, k, face)) break;
      if (face.AB) AppendEdge(text, cylinder.Vertices, face.A, face.B);
      if (face.BC) AppendEdge(text, cylinder.Vertices, face.B, face.C);
      if (face.CA) AppendEdge(text, cylinder.Vertices, face.A, face.C);
    }
  }
  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
    const int error = errno ? errno : EIO;
    file.Abandon();
    return {ExportStatus::WriteFailed,
            "Cannot write " + QuotedName(path) + ": " + std::strerror(error)};
  }
  return file.Commit();
}

}  // namespace zelto
