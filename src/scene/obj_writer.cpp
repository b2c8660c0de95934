// OBJ and MTL text of a scene graph.
#include "scene/obj_writer.h"

#include <cmath>
#include <cstring>

#include "base/quoting.h"
#include "base/replace_file.h"

namespace zelto {

namespace {

using Vec = std::array<double, 3>;

// q v q*, for a unit quaternion (x, y, z, w).
Vec Rotate(const Quaternion& q, const Vec& v) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
  const double tx = 2 * (y * v[2] - z * v[1]);
  const double ty = 2 * (z * v[0] - x * v[2]);
  const double tz = 2 * (x * v[1] - y * v[0]);
  return {v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz),
          v[2] + w * tz + (x * ty - y * tx)};
}

class Text {
 public:
  explicit Text(ByteSink& out) : out_(out) {}
  Text& operator<<(std::string_view raw) {
    out_.Put(raw);
    return *this;
  }
  Text& Fixed(double value, int decimals) {
    char text[kMaxNumberChars];
    out_.Put(text, FixedText(text, value, decimals));
    return *this;
  }
  Text& Integer(int64_t value) {
    char text[24];
    out_.Put(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
    return *this;
  }
  Text& Triple(const char* lead, const Vec& v, int decimals) {
    *this << lead;
    Fixed(v[0], decimals) << " ";
    Fixed(v[1], decimals) << " ";
    return Fixed(v[2], decimals) << "\n";
  }

 private:
  ByteSink& out_;
};

constexpr int kNormalDecimals = 5;

// The face lines of one template, with vertex indices relative to the end of
// the object's vertex lines and normal indices either relative too or
// absolute from `firstNormal`.
std::string FaceText(const UnitMesh& mesh, bool relativeNormals, int64_t firstNormal) {
  std::string text;
  ByteSink out(text);
  Text lines(out);
  const int64_t count = static_cast<int64_t>(mesh.VertexCount());
  for (size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
    lines << "f";
    for (int c = 0; c < 3; ++c) {
      const int64_t vertex = static_cast<int64_t>(mesh.Indices[i + c]);
      lines << " ";
      lines.Integer(vertex - count) << "//";
      lines.Integer(relativeNormals ? vertex - count : firstNormal + vertex);
    }
    lines << "\n";
  }
  return text;
}

Vec Placed(const PlacedObject& object, const float* unit) {
  const Vec scaled{unit[0] * double{object.Scale[0]}, unit[1] * double{object.Scale[1]},
                   unit[2] * double{object.Scale[2]}};
  const Vec turned = Rotate(object.Rotation, scaled);
  return {turned[0] + object.Translation[0], turned[1] + object.Translation[1],
          turned[2] + object.Translation[2]};
}

// A normal under the object's transform: the inverse scale, the rotation, and
// back to unit length.
Vec PlacedNormal(const PlacedObject& object, const float* unit) {
  Vec n{unit[0] / double{object.Scale[0]}, unit[1] / double{object.Scale[1]},
        unit[2] / double{object.Scale[2]}};
  n = Rotate(object.Rotation, n);
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return length > 0 ? Vec{n[0] / length, n[1] / length, n[2] / length} : Vec{0, 1, 0};
}

void WriteObject(Text& text, const std::string& name, const std::string& material,
                 const PlacedObject& object, const UnitMesh& mesh, bool withNormals,
                 const std::string& faces, int decimals) {
  text << "g " << name << "\nusemtl " << material << "\n";
  for (size_t v = 0; v < mesh.VertexCount(); ++v)
    text.Triple("v ", Placed(object, &mesh.Positions[3 * v]), decimals);
  if (withNormals)
    for (size_t v = 0; v < mesh.VertexCount(); ++v)
      text.Triple("vn ", PlacedNormal(object, &mesh.Normals[3 * v]), kNormalDecimals);
  text << faces;
}

}  // namespace

std::string ObjWord(const std::string& name) {
  std::string word = name;
  for (char& c : word)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) c = '_';
  return word.empty() ? std::string("_") : word;
}

std::string MaterialLibraryPathFor(const std::string& objPath) {
  const size_t slash = objPath.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : objPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? objPath : objPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return directory + ObjWord(name) + ".mtl";
}

void WriteObjText(ByteSink& out, const SceneGraph& graph, const TypeTable& types,
                  const std::string& materialLibraryName) {
  Text text(out);
  const int decimals = DecimalsForScale(graph.Scale);
  text << "# Zelto molecule scene: one group per atom and bond, Y up, ";
  text.Fixed(graph.Scale, 6) << " units per Angstrom\n";
  text << "mtllib " << materialLibraryName << "\n";
  // The sphere normals every atom shares, numbered 1 upwards.
  if (!graph.Atoms.empty())
    for (size_t v = 0; v < graph.Sphere.VertexCount(); ++v) {
      const float* n = &graph.Sphere.Normals[3 * v];
      text.Triple("vn ", {n[0], n[1], n[2]}, kNormalDecimals);
    }
  const std::string sphereFaces = FaceText(graph.Sphere, false, 1);
  const std::string cylinderFaces = FaceText(graph.Cylinder, true, 0);
  std::vector<std::string> materialWords;
  for (const MaterialLook& look : graph.Materials) materialWords.push_back(ObjWord(look.Name));
  for (const PlacedObject& bond : graph.Bonds)
    WriteObject(text, ObjWord(SceneObjectName(ObjectKind::Bond, bond, types)),
                materialWords[graph.Meshes[bond.Mesh].Material], bond, graph.Cylinder, true,
                cylinderFaces, decimals);
  for (const PlacedObject& atom : graph.Atoms)
    WriteObject(text, ObjWord(SceneObjectName(ObjectKind::Atom, atom, types)),
                materialWords[graph.Meshes[atom.Mesh].Material], atom, graph.Sphere, false,
                sphereFaces, decimals);
}

void WriteMtlText(ByteSink& out, const SceneGraph& graph) {
  Text text(out);
  text << "# Zelto molecule scene materials\n";
  auto fraction = [](const Rgb& c) { return Vec{c.R / 255.0, c.G / 255.0, c.B / 255.0}; };
  for (const MaterialLook& look : graph.Materials) {
    const Material& material = look.Source;
    text << "\nnewmtl " << ObjWord(look.Name) << "\n";
    text.Triple("Ka ", fraction(material.Ambient), 4);
    text.Triple("Kd ", fraction(material.Diffuse), 4);
    text.Triple("Ks ", fraction(material.Specular), 4);
    // Shininess in percent as the Phong exponent's 0 to 1000.
    text << "Ns ";
    text.Integer(int64_t{material.Shininess} * 10) << "\nd 1\nillum 2\n";
  }
}

ExportResult WriteObjFile(const std::string& path, const SceneGraph& graph,
                          const TypeTable& types) {
  const std::string mtlPath = MaterialLibraryPathFor(path);
  const size_t slash = mtlPath.rfind('/');
  const std::string mtlName = slash == std::string::npos ? mtlPath : mtlPath.substr(slash + 1);

  ReplacingFile obj, mtl;
  if (ExportResult created = obj.Create(path); !created.Ok()) return created;
  if (ExportResult created = mtl.Create(mtlPath); !created.Ok()) return created;
  auto fail = [](const std::string& where, int error) {
    return ExportResult{ExportStatus::WriteFailed, "Cannot write " + QuotedName(where) + ": " +
                                                       std::strerror(error ? error : EIO)};
  };
  {
    ByteSink out(mtl.Stream());
    WriteMtlText(out, graph);
    if (!out.Flush()) return fail(mtlPath, out.Error());
  }
  {
    ByteSink out(obj.Stream());
    WriteObjText(out, graph, types, mtlName);
    if (!out.Flush()) return fail(path, out.Error());
  }
  const ExportResult mtlCommitted = mtl.Commit();
  if (!mtlCommitted.Ok()) return mtlCommitted;
  ExportResult committed = obj.Commit();
  if (committed.Ok() && committed.Note.empty()) committed.Note = mtlCommitted.Note;
  return committed;
}

}  // namespace zelto
