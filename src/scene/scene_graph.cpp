// Unit meshes with normals, the placed objects of a scene, their
// names and materials, and the light rig and camera in the Y-up frame.
#include "scene/scene_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "base/threads.h"
#include "scene/lights.h"
#include "scene/placement.h"

namespace zelto {

namespace {

using Vec = std::array<double, 3>;

Vec Minus(const Vec& a, const Vec& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(const Vec& a) {
  return std::sqrt(Dot(a, a));
}

// A template vertex scaled to the unit shape.
Vec UnitVertex(const TemplateStore& store, TemplateShape shape, uint32_t zeroBased) {
  float x = 0, y = 0, z = 0;
  GetVertex(store.Vertices, zeroBased + 1, x, y, z);
  if (shape == TemplateShape::Sphere) return {x / 100.0, y / 100.0, z / 100.0};
  return {x / 100.0, y / 20.0, z / 20.0};
}

struct TemplateFace {
  uint32_t Corner[3];
  uint32_t Group;  // faces of one group share normals at common vertices
};

// The faces of a template with their smoothing groups. Sphere faces all
// smooth together; a cylinder face of smoothing group 0 is flat, so it gets a
// group of its own past the 16-bit group numbers.
std::vector<TemplateFace> TemplateFaces(const TemplateStore& store) {
  std::vector<TemplateFace> faces;
  const uint32_t count = store.Faces.Count();
  faces.reserve(count);
  for (uint32_t k = 1; k <= count; ++k) {
    if (store.Faces.FullFaces) {
      FullFace face;
      GetFullFace(store.Faces, k, face);
      const uint32_t group = face.Smoothing ? face.Smoothing : 0x10000u + k;
      faces.push_back({{face.A, face.B, face.C}, group});
    } else {
      SimpleFace face;
      GetSimpleFace(store.Faces, k, face);
      faces.push_back({{face.A, face.B, face.C}, 1});
    }
  }
  return faces;
}

Quaternion ToFloat(double x, double y, double z, double w) {
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
          static_cast<float>(w / n)};
}

Point3f ToFloat(const Vec& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// The rig's points come in the .3DS scene's Z-up axes.
Vec YUpOfZUp(const Point3f& p, double unit) {
  return {p[0] * unit, p[2] * unit, -double{p[1]} * unit};
}

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// Illuminance each spotlight gives at what it points at, in lux: bright
// enough for a physically based viewer's default exposure.
constexpr double kSpotIlluminance = 3.0;

}  // namespace

UnitMesh MakeUnitMesh(const TemplateStore& store, TemplateShape shape) {
  UnitMesh mesh;
  const uint32_t vertexCount = store.Vertices.Count();
  std::vector<Vec> corners(vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v) corners[v] = UnitVertex(store, shape, v);

  // Each (vertex, group) pair becomes one output vertex whose normal sums the
  // normals of the group's faces there.
  std::unordered_map<uint64_t, uint32_t> outputOf;
  std::vector<Vec> normalSums;
  std::vector<uint32_t> sourceOf;
  for (const TemplateFace& face : TemplateFaces(store)) {
    const uint32_t a = face.Corner[0], b = face.Corner[1], c = face.Corner[2];
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    if (a == b || b == c || c == a) continue;
    const Vec normal = Cross(Minus(corners[b], corners[a]), Minus(corners[c], corners[a]));
    const double area = Length(normal);
    if (area == 0) continue;
    for (int k = 0; k < 3; ++k) {
      const uint32_t corner = face.Corner[k];
      const uint64_t key = (uint64_t{corner} << 32) | face.Group;
      auto [at, fresh] = outputOf.try_emplace(key, static_cast<uint32_t>(sourceOf.size()));
      if (fresh) {
        sourceOf.push_back(corner);
        normalSums.push_back({0, 0, 0});
      }
      // Weighted by the face's angle at this corner, so a quad counts the
      // same however it was split into triangles.
      const Vec toNext = Minus(corners[face.Corner[(k + 1) % 3]], corners[corner]);
      const Vec toPrevious = Minus(corners[face.Corner[(k + 2) % 3]], corners[corner]);
      const double angle = std::atan2(Length(Cross(toNext, toPrevious)), Dot(toNext, toPrevious));
      Vec& sum = normalSums[at->second];
      for (int i = 0; i < 3; ++i) sum[i] += angle * normal[i] / area;
      mesh.Indices.push_back(at->second);
    }
  }

  mesh.Positions.reserve(sourceOf.size() * 3);
  mesh.Normals.reserve(sourceOf.size() * 3);
  for (size_t v = 0; v < sourceOf.size(); ++v) {
    const Point3f position = ToFloat(corners[sourceOf[v]]);
    Vec sum = normalSums[v];
    double length = Length(sum);
    if (!(length > 1e-300)) sum = {0, 1, 0}, length = 1;  // opposite faces cancelled out
    for (int i = 0; i < 3; ++i) {
      mesh.Positions.push_back(position[i]);
      mesh.Normals.push_back(static_cast<float>(sum[i] / length));
    }
  }
  for (size_t v = 0; v < mesh.VertexCount(); ++v)
    for (int i = 0; i < 3; ++i) {
      const float value = mesh.Positions[3 * v + i];
      if (v == 0 || value < mesh.Min[i]) mesh.Min[i] = value;
      if (v == 0 || value > mesh.Max[i]) mesh.Max[i] = value;
    }
  return mesh;
}

std::string SceneObjectName(ObjectKind kind, const PlacedObject& object, const TypeTable& types) {
  std::string name = ObjectName(kind == ObjectKind::Atom ? "Atom" : "Bond", object.Number, 1);
  if (kind == ObjectKind::Atom && object.Source && object.Names && HasArchiveData(*object.Source)) {
    const Atom& atom = *object.Source;
    const auto text = [&](uint32_t id) {
      return id < object.Names->Texts.size() ? object.Names->Texts[id] : std::string();
    };
    // Appended piece by piece: g++ 12 misreads " " + string as an
    // overlapping copy (-Wrestrict).
    name.append(" ").append(text(atom.AtomName));
    if (const std::string residue = text(atom.ResidueName); !residue.empty())
      name.append(" ").append(residue);
    name.append(" ").append(text(atom.Chain)).append(std::to_string(atom.ResidueNumber));
    if (atom.InsertionCode != ' ' && atom.InsertionCode != '\0') name += atom.InsertionCode;
  } else if (kind == ObjectKind::Atom && object.Source) {
    const int element = ElementOfName(types.Names[object.Source->TypeIndex]);
    const char* symbol = ElementTable[element].Symbol;
    std::string text(symbol, strnlen(symbol, sizeof ElementTable[element].Symbol));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) name.append(" ").append(text);
  }
  return name;
}

float LinearFromSrgb(uint8_t component) {
  const double c = component / 255.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

MaterialLook LookOfMaterial(const Material& material) {
  MaterialLook look;
  look.Source = material;
  look.Name = material.Name;
  look.Srgb = {material.Diffuse.R, material.Diffuse.G, material.Diffuse.B};
  const Rgb& highlight = material.Specular;
  const bool tinted = highlight.R != highlight.G || highlight.G != highlight.B;
  look.Metallic = tinted ? 1.0f : 0.0f;
  look.Roughness = std::clamp(1.0f - material.Shininess / 100.0f, 0.05f, 1.0f);
  return look;
}

std::array<double, 3> ScenePoint(const Matrix3& rotation, ModelPoint p, double unit) {
  using Wide = long double;
  Wide turned[3];
  for (int i = 0; i < 3; ++i)
    turned[i] =
        Wide{rotation[i][0]} * p.X + Wide{rotation[i][1]} * p.Y + Wide{rotation[i][2]} * p.Z;
  // Screen x right, y down, depth away: Y-up is (x, -y, -depth).
  return {static_cast<double>(turned[0] * unit), static_cast<double>(-turned[1] * unit),
          static_cast<double>(-turned[2] * unit)};
}

Quaternion ShortestArc(const std::array<double, 3>& from, const std::array<double, 3>& to,
                       const std::array<double, 3>& halfTurnAxis) {
  const double length = Length(to);
  if (!(length > 0)) return kNoRotation;
  const Vec u{to[0] / length, to[1] / length, to[2] / length};
  const double cosine = Dot(from, u);
  if (cosine < -1.0 + 1e-12) return ToFloat(halfTurnAxis[0], halfTurnAxis[1], halfTurnAxis[2], 0);
  const Vec axis = Cross(from, u);
  return ToFloat(axis[0], axis[1], axis[2], 1.0 + cosine);
}

namespace {

// Gives each (template, material) pair one mesh and each material one
// look, in order of first use.
class MeshTable {
 public:
  MeshTable(const Scene& scene, SceneGraph& graph)
      : scene_(scene), graph_(graph), lookOf_(scene.Materials.size(), kUnknown) {
    for (auto& row : meshOf_) row.assign(scene.Materials.size(), kUnknown);
  }

  // The mesh of one more object of `shape` in `material`.
  uint32_t MeshOf(TemplateShape shape, MaterialId material) {
    uint32_t& known = meshOf_[shape == TemplateShape::Sphere ? 0 : 1][material];
    if (known == kUnknown) {
      graph_.Meshes.push_back({shape, LookOf(material), 0});
      known = static_cast<uint32_t>(graph_.Meshes.size() - 1);
    }
    ++graph_.Meshes[known].Objects;
    return known;
  }

 private:
  static constexpr uint32_t kUnknown = ~uint32_t{0};

  uint32_t LookOf(MaterialId material) {
    uint32_t& look = lookOf_[material];
    if (look == kUnknown) {
      graph_.Materials.push_back(LookOfMaterial(scene_.Materials[material]));
      look = static_cast<uint32_t>(graph_.Materials.size() - 1);
    }
    return look;
  }

  const Scene& scene_;
  SceneGraph& graph_;
  std::vector<uint32_t> lookOf_;
  std::array<std::vector<uint32_t>, 2> meshOf_;
};

// Below this many objects the transforms are computed on the calling thread.
constexpr size_t kObjectsPerThread = 20000;

// Calls place(i) for i in [0, count), in pieces side by side when there are
// many.
template <typename Place>
void PlaceInPieces(size_t count, Place place) {
  const size_t pieces =
      std::max<size_t>(1, std::min(ConversionThreads(), count / kObjectsPerThread));
  RunPieces(pieces, [&](size_t piece) {
    const size_t end = count * (piece + 1) / pieces;
    for (size_t i = count * piece / pieces; i < end; ++i) place(i);
  });
}

void PlaceAtom(ModelPoint centre, uint16_t radius, const Matrix3& rotation, double unit,
               PlacedObject& object) {
  object.Translation = ToFloat(ScenePoint(rotation, centre, unit));
  const float size = static_cast<float>(radius * unit);
  object.Scale = {size, size, size};
}

// False when the bond has no direction once turned and rounded.
bool PlaceBond(ModelPoint first, ModelPoint second, uint16_t radius, const Matrix3& rotation,
               double unit, PlacedObject& object) {
  const Vec a = ScenePoint(rotation, first, unit);
  const Vec d = Minus(ScenePoint(rotation, second, unit), a);
  const float length = static_cast<float>(Length(d));
  if (!(length > 0)) return false;
  object.Translation = ToFloat(a);
  object.Rotation = ShortestArc({1, 0, 0}, d, {0, 0, 1});
  const float across = static_cast<float>(radius * unit);
  object.Scale = {length, across, across};
  return true;
}

// The scene's primitives as placed objects: transforms first, side by side
// for a large scene, then numbers and meshes in drawing order (the
// cylinders, then the spheres), so a bond that turns out to have no
// direction takes neither a number nor a material.
void PlaceObjects(const Scene& scene, double unit, SceneGraph& graph) {
  const Matrix3& rotation = scene.Rotation;
  const SceneCylinders& cylinders = scene.Cylinders;
  const SceneSpheres& spheres = scene.Spheres;
  graph.Bonds.reserve(cylinders.Count());
  TouchPages(graph.Bonds.data(), cylinders.Count() * sizeof(PlacedObject));
  graph.Bonds.resize(cylinders.Count());
  std::vector<uint8_t> directed(cylinders.Count());
  PlaceInPieces(cylinders.Count(), [&](size_t i) {
    directed[i] = PlaceBond(cylinders.Firsts[i], cylinders.Seconds[i], cylinders.Radii[i], rotation,
                            unit, graph.Bonds[i]);
  });
  graph.Atoms.reserve(spheres.Count());
  TouchPages(graph.Atoms.data(), spheres.Count() * sizeof(PlacedObject));
  graph.Atoms.resize(spheres.Count());
  const std::deque<Atom>& atoms = scene.Source->CurrentMolecule->AtomList;
  PlaceInPieces(spheres.Count(), [&](size_t i) {
    PlacedObject& object = graph.Atoms[i];
    PlaceAtom(spheres.Centres[i], spheres.Radii[i], rotation, unit, object);
    object.Source = &atoms[spheres.Atoms[i]];
    object.Names = &scene.Source->Names;
  });

  MeshTable meshes(scene, graph);
  size_t kept = 0;
  for (size_t i = 0; i < cylinders.Count(); ++i) {
    if (!directed[i]) continue;
    PlacedObject& object = graph.Bonds[kept];
    if (kept != i) object = graph.Bonds[i];
    object.Number = static_cast<uint32_t>(++kept);
    object.Mesh = meshes.MeshOf(TemplateShape::Cylinder, cylinders.Materials[i]);
  }
  graph.Bonds.resize(kept);
  for (size_t i = 0; i < spheres.Count(); ++i) {
    PlacedObject& object = graph.Atoms[i];
    object.Number = static_cast<uint32_t>(i + 1);
    object.Mesh = meshes.MeshOf(TemplateShape::Sphere, spheres.Materials[i]);
  }
}

void PlaceRig(int64_t modelRadius, uint16_t largestRadius, double unit, SceneGraph& graph) {
  // A molecule of one atom has no radius; the rig then stands off by a few
  // sphere radii so the lights and camera still point somewhere.
  const int64_t radius = std::max<int64_t>({modelRadius, 2 * int64_t{largestRadius}, 250});
  const std::array<Spotlight, 4> rig = SpotlightRig(radius);
  const float grey = LinearFromSrgb(static_cast<uint8_t>(kSpotlightColour & 0xFF));
  for (size_t i = 0; i < rig.size(); ++i) {
    SceneSpot& spot = graph.Spots[i];
    spot.Name = ObjectName("Spot", static_cast<uint32_t>(i + 1), 2);
    const Vec position = YUpOfZUp(rig[i].Position, unit);
    const Vec direction = Minus(YUpOfZUp(rig[i].Target, unit), position);
    spot.Position = ToFloat(position);
    spot.Rotation = ShortestArc({0, 0, -1}, direction, {0, 1, 0});
    // 3D Studio's hotspot and falloff are whole cone angles.
    spot.InnerCone = static_cast<float>(rig[i].Hotspot * kDegree / 2);
    spot.OuterCone = static_cast<float>(rig[i].Falloff * kDegree / 2);
    spot.Intensity = static_cast<float>(kSpotIlluminance * Dot(direction, direction));
    spot.Linear = grey;
  }

  const SceneCamera camera = CameraRig(radius);
  const Vec position = YUpOfZUp(camera.Position, unit);
  const Vec direction = Minus(YUpOfZUp(camera.Target, unit), position);
  const double distance = Length(direction);
  const double reach = (static_cast<double>(radius) + largestRadius) * unit;
  graph.Camera.Position = ToFloat(position);
  graph.Camera.Rotation = ShortestArc({0, 0, -1}, direction, {0, 1, 0});
  graph.Camera.VerticalFov =
      static_cast<float>(2 * std::asin(std::min(0.9, 1.1 * reach / distance)));
  graph.Camera.Near = static_cast<float>(std::max(distance - 2 * reach, distance / 100));
  graph.Camera.Far = static_cast<float>(distance + 2 * reach);
}

}  // namespace

bool BuildSceneGraph(const Scene& scene, const TemplateStores& templates,
                     const SceneGraphOptions& graphOptions, SceneGraph& graph) {
  graph = SceneGraph{};
  graph.Scale = graphOptions.Scale;
  try {
    const double unit = graphOptions.Scale / kUnitsPerAngstrom;
    graph.Sphere = MakeUnitMesh(templates.Sphere, TemplateShape::Sphere);
    graph.Cylinder = MakeUnitMesh(templates.Cylinder, TemplateShape::Cylinder);
    if (scene.HasMolecule()) PlaceObjects(scene, unit, graph);
    uint16_t largestRadius = 0;
    for (const uint16_t radius : scene.Spheres.Radii)
      largestRadius = std::max(largestRadius, radius);
    PlaceRig(scene.ModelRadius, largestRadius, unit, graph);
  } catch (const std::bad_alloc&) {
    graph = SceneGraph{};
    return false;
  }
  return true;
}

}  // namespace zelto
