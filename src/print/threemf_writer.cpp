// The three parts of a 3MF package: content types, the relationship to the
// model, and the model (base materials, one mesh object, one build item).
#include "print/threemf_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>

#include "base/quoting.h"
#include "base/replace_file.h"
#include "print/zip_writer.h"

namespace zelto {

namespace {

constexpr char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    " <Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    " <Default Extension=\"model\" "
    "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";

constexpr char kRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

void AppendNumber(std::string& out, float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;  // shortest exact
  out.append(text, end);
}

void AppendNumber(std::string& out, uint32_t value) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

const Material& MaterialOf(const SolidMesh& mesh, MaterialId colour) {
  return mesh.Materials.at(colour);
}

namespace {

// Vertices or triangles a piece of the model holds.
constexpr size_t kPerPiece = 65536;

std::string VertexPiece(const SolidMesh& mesh, size_t first, size_t last) {
  std::string xml;
  xml.reserve(64 * (last - first));
  for (size_t i = first; i < last; ++i) {
    const auto& v = mesh.Vertices[i];
    xml += "     <vertex x=\"";
    AppendNumber(xml, v[0]);
    xml += "\" y=\"";
    AppendNumber(xml, v[1]);
    xml += "\" z=\"";
    AppendNumber(xml, v[2]);
    xml += "\"/>\n";
  }
  return xml;
}

std::string TrianglePiece(const SolidMesh& mesh, const std::vector<uint32_t>& triangleMaterial,
                          size_t first, size_t last) {
  std::string xml;
  xml.reserve(72 * (last - first));
  for (size_t t = first; t < last; ++t) {
    const auto& tri = mesh.Triangles[t];
    xml += "     <triangle v1=\"";
    AppendNumber(xml, tri[0]);
    xml += "\" v2=\"";
    AppendNumber(xml, tri[1]);
    xml += "\" v3=\"";
    AppendNumber(xml, tri[2]);
    xml += "\" pid=\"1\" p1=\"";
    AppendNumber(xml, triangleMaterial[t]);
    xml += "\"/>\n";
  }
  return xml;
}

}  // namespace

ThreeMfModelText::ThreeMfModelText(const SolidMesh& mesh) : mesh_(mesh) {
  const bool coloured = mesh.TriangleColours.size() == mesh.Triangles.size();
  // Materials by name in the order of first use; without colours, one grey.
  std::map<std::string_view, uint32_t> materialOf;
  std::vector<const Material*> used;
  std::vector<uint32_t> ofColour(size_t{1} << 16, UINT32_MAX);  // cached by colour index
  auto materialFor = [&](MaterialId colour) {
    uint32_t& cached = ofColour[colour];
    if (cached != UINT32_MAX) return cached;
    const Material& material = MaterialOf(mesh, colour);
    auto [at, fresh] = materialOf.try_emplace(material.Name, uint32_t(used.size()));
    if (fresh) used.push_back(&material);
    return cached = at->second;
  };
  triangleMaterial_.assign(mesh.Triangles.size(), 0);
  if (coloured)
    for (size_t t = 0; t < mesh.Triangles.size(); ++t)
      triangleMaterial_[t] = materialFor(mesh.TriangleColours[t]);
  // The object's own material is what readers that take one colour per
  // object show (assimp does): the colour of most of the surface.
  std::vector<size_t> trianglesOf(std::max<size_t>(used.size(), 1), 0);
  for (uint32_t material : triangleMaterial_) ++trianglesOf[material];
  const uint32_t mostUsed = static_cast<uint32_t>(
      std::max_element(trianglesOf.begin(), trianglesOf.end()) - trianglesOf.begin());

  head_ =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<model unit=\"millimeter\" xml:lang=\"en-US\" "
      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
      " <metadata name=\"Application\">Zelto</metadata>\n"
      " <resources>\n"
      "  <basematerials id=\"1\">\n";
  if (used.empty()) {
    head_ += "   <base name=\"Solid\" displaycolor=\"#C0C0C0FF\"/>\n";
  } else {
    for (const Material* material : used) {
      const Rgb& rgb = material->Diffuse;
      char hex[16];
      std::snprintf(hex, sizeof hex, "#%02X%02X%02XFF", rgb.R, rgb.G, rgb.B);
      head_ += "   <base name=\"" + Escaped(material->Name) + "\" displaycolor=\"" + hex + "\"/>\n";
    }
  }
  head_ +=
      "  </basematerials>\n  <object id=\"2\" type=\"model\" name=\"Molecule\" pid=\"1\" pindex=\"";
  AppendNumber(head_, mostUsed);
  head_ += "\">\n   <mesh>\n    <vertices>\n";

  vertexPieces_ = (mesh.Vertices.size() + kPerPiece - 1) / kPerPiece;
  trianglePieces_ = (mesh.Triangles.size() + kPerPiece - 1) / kPerPiece;
}

std::string ThreeMfModelText::Piece(size_t index) const {
  if (index == 0) return head_;
  if (index <= vertexPieces_) {
    const size_t first = (index - 1) * kPerPiece;
    return VertexPiece(mesh_, first, std::min(mesh_.Vertices.size(), first + kPerPiece));
  }
  if (index == vertexPieces_ + 1) return "    </vertices>\n    <triangles>\n";
  if (index < Pieces() - 1) {
    const size_t first = (index - vertexPieces_ - 2) * kPerPiece;
    return TrianglePiece(mesh_, triangleMaterial_, first,
                         std::min(mesh_.Triangles.size(), first + kPerPiece));
  }
  return "    </triangles>\n   </mesh>\n  </object>\n </resources>\n"
         " <build>\n  <item objectid=\"2\"/>\n </build>\n</model>\n";
}

std::string ThreeMfModel(const SolidMesh& mesh) {
  const ThreeMfModelText text(mesh);
  std::string xml;
  for (size_t i = 0; i < text.Pieces(); ++i) xml += text.Piece(i);
  return xml;
}

ExportResult Write3mf(const std::string& path, const SolidMesh& mesh) {
  if (mesh.Vertices.size() > UINT32_MAX || mesh.Triangles.size() > UINT32_MAX)
    return {ExportStatus::SceneTooLarge, "The solid is too large for 3MF"};
  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;
  const ThreeMfModelText model(mesh);
  const std::vector<ZipEntry> entries = {
      {"[Content_Types].xml", {kContentTypes}},
      {"_rels/.rels", {kRelationships}},
      {"3D/3dmodel.model", {}, model.Pieces(), [&](size_t i) { return model.Piece(i); }}};
  errno = 0;
  if (!WriteZip(file.Stream(), entries)) {
    const int error = errno;
    file.Abandon();
    if (error == 0)
      return {ExportStatus::SceneTooLarge,
              "Cannot write " + QuotedName(path) + ": the 3MF package would pass 4 GiB"};
    return {ExportStatus::WriteFailed,
            "Cannot write " + QuotedName(path) + ": " + std::strerror(error)};
  }
  return file.Commit();
}

}  // namespace zelto
