// glTF JSON, buffer layout, GLB container and the files of a glTF export.
#include "scene/gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/quoting.h"
#include "base/replace_file.h"
#include "base/threads.h"

namespace zelto {

namespace {

constexpr uint32_t kArrayBuffer = 34962;
constexpr uint32_t kElementArrayBuffer = 34963;
constexpr uint32_t kFloat = 5126;
constexpr uint32_t kUnsignedShort = 5123;
constexpr uint32_t kUnsignedInt = 5125;
constexpr uint32_t kGlbMagic = 0x46546C67;   // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

uint64_t Padded4(uint64_t length) {
  return (length + 3) & ~uint64_t{3};
}

struct ViewPlan {
  uint64_t Offset = 0, Length = 0;
  uint32_t Target = 0;  // 0: not a vertex or index buffer (instance data)
};

struct AccessorPlan {
  uint32_t View = 0;
  uint64_t Count = 0;
  uint32_t ComponentType = kFloat;
  const char* Type = "VEC3";
  const UnitMesh* BoundsOf = nullptr;  // POSITION accessors carry min and max
};

struct MeshAccessors {
  uint32_t Position = 0, Normal = 0, Indices = 0;
};

struct InstanceAccessors {
  int Translation = -1, Rotation = -1, Scale = -1;
};

// Where everything lives in the buffer, in the order it is written.
struct BufferPlan {
  std::vector<ViewPlan> Views;
  std::vector<AccessorPlan> Accessors;
  bool HasSphere = false, HasCylinder = false;
  MeshAccessors Sphere, Cylinder;
  std::vector<uint64_t> ObjectsOfMesh;
  std::vector<InstanceAccessors> Instances;  // per mesh, instanced layout only
  uint64_t Length = 0;

  uint32_t AddView(uint64_t length, uint32_t target) {
    Views.push_back({Length, length, target});
    Length += Padded4(length);
    return static_cast<uint32_t>(Views.size() - 1);
  }
  int AddAccessor(uint64_t length, uint64_t count, uint32_t componentType, const char* type,
                  uint32_t target, const UnitMesh* bounds = nullptr) {
    Accessors.push_back({AddView(length, target), count, componentType, type, bounds});
    return static_cast<int>(Accessors.size() - 1);
  }
};

bool WideIndices(const UnitMesh& mesh) {
  return mesh.VertexCount() > 65535;
}

MeshAccessors PlanMesh(BufferPlan& plan, const UnitMesh& mesh) {
  MeshAccessors accessors;
  const uint64_t vertices = mesh.VertexCount();
  accessors.Position =
      plan.AddAccessor(vertices * 12, vertices, kFloat, "VEC3", kArrayBuffer, &mesh);
  accessors.Normal = plan.AddAccessor(vertices * 12, vertices, kFloat, "VEC3", kArrayBuffer);
  const bool wide = WideIndices(mesh);
  accessors.Indices =
      plan.AddAccessor(mesh.Indices.size() * (wide ? 4 : 2), mesh.Indices.size(),
                       wide ? kUnsignedInt : kUnsignedShort, "SCALAR", kElementArrayBuffer);
  return accessors;
}

BufferPlan MakePlan(const SceneGraph& graph, GltfLayout layout) {
  BufferPlan plan;
  plan.HasSphere = !graph.Atoms.empty();
  plan.HasCylinder = !graph.Bonds.empty();
  if (plan.HasSphere) plan.Sphere = PlanMesh(plan, graph.Sphere);
  if (plan.HasCylinder) plan.Cylinder = PlanMesh(plan, graph.Cylinder);
  plan.ObjectsOfMesh.reserve(graph.Meshes.size());
  for (const GraphMesh& mesh : graph.Meshes) plan.ObjectsOfMesh.push_back(mesh.Objects);
  if (layout == GltfLayout::Instanced) {
    plan.Instances.resize(graph.Meshes.size());
    for (size_t m = 0; m < graph.Meshes.size(); ++m) {
      const uint64_t count = plan.ObjectsOfMesh[m];
      InstanceAccessors& instances = plan.Instances[m];
      instances.Translation = plan.AddAccessor(count * 12, count, kFloat, "VEC3", 0);
      if (graph.Meshes[m].Shape == TemplateShape::Cylinder)
        instances.Rotation = plan.AddAccessor(count * 16, count, kFloat, "VEC4", 0);
      instances.Scale = plan.AddAccessor(count * 12, count, kFloat, "VEC3", 0);
    }
  }
  return plan;
}

// ---- JSON ----

class Json {
 public:
  explicit Json(ByteSink& out) : out_(out) {}
  Json& operator<<(std::string_view raw) {
    out_.Put(raw);
    return *this;
  }
  Json& String(std::string_view text) {
    out_.Put("\"");
    for (const char c : text) {
      if (c == '"' || c == '\\') {
        const char escaped[2] = {'\\', c};
        out_.Put(escaped, 2);
      } else if (static_cast<unsigned char>(c) < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
        out_.Put(escaped, 6);
      } else {
        out_.Put(&c, 1);
      }
    }
    out_.Put("\"");
    return *this;
  }
  Json& Unsigned(uint64_t value) {
    char text[24];
    out_.Put(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
    return *this;
  }
  Json& Signed(int64_t value) {
    char text[24];
    out_.Put(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
    return *this;
  }
  Json& Fixed(double value, int decimals) {
    char text[kMaxNumberChars];
    out_.Put(text, FixedText(text, value, decimals));
    return *this;
  }
  Json& Shortest(float value) {
    char text[kMaxNumberChars];
    out_.Put(text, ShortestText(text, value));
    return *this;
  }
  Json& Exact(float value) {
    char text[kMaxNumberChars];
    out_.Put(text, ExactText(text, value));
    return *this;
  }
  Json& FixedTriple(const Point3f& p, int decimals) {
    *this << "[";
    Fixed(p[0], decimals) << ",";
    Fixed(p[1], decimals) << ",";
    return Fixed(p[2], decimals) << "]";
  }
  Json& ShortestQuad(const Quaternion& q) {
    *this << "[";
    for (int i = 0; i < 4; ++i) Shortest(q[i]) << (i < 3 ? "," : "]");
    return *this;
  }

 private:
  ByteSink& out_;
};

// Node numbers: the parents and their children first, then the rig.
struct NodeNumbers {
  int AtomsParent = -1, FirstAtom = 0, BondsParent = -1, FirstBond = 0;
  uint64_t AtomChildren = 0, BondChildren = 0;
  uint64_t FirstSpot = 0, CameraNode = 0, Total = 0;
};

NodeNumbers NumberNodes(const SceneGraph& graph, GltfLayout layout) {
  NodeNumbers n;
  uint64_t next = 0;
  uint64_t atomMeshes = 0, bondMeshes = 0;
  for (const GraphMesh& mesh : graph.Meshes)
    (mesh.Shape == TemplateShape::Sphere ? atomMeshes : bondMeshes) += 1;
  const bool instanced = layout == GltfLayout::Instanced;
  if (!graph.Atoms.empty()) {
    n.AtomsParent = static_cast<int>(next++);
    n.FirstAtom = static_cast<int>(next);
    n.AtomChildren = instanced ? atomMeshes : graph.Atoms.size();
    next += n.AtomChildren;
  }
  if (!graph.Bonds.empty()) {
    n.BondsParent = static_cast<int>(next++);
    n.FirstBond = static_cast<int>(next);
    n.BondChildren = instanced ? bondMeshes : graph.Bonds.size();
    next += n.BondChildren;
  }
  n.FirstSpot = next;
  next += graph.Spots.size();
  n.CameraNode = next++;
  n.Total = next;
  return n;
}

void WriteParent(Json& json, const char* name, uint64_t first, uint64_t count) {
  json << "{\"name\":";
  json.String(name) << ",\"children\":[";
  for (uint64_t i = 0; i < count; ++i) {
    if (i) json << ",";
    json.Unsigned(first + i);
  }
  json << "]}";
}

// What the file says of an atom, as the node's extras (Blender shows them
// as custom properties, three.js as userData): the serial number and the
// element, and for archive atoms the atom, residue and chain, the B-factor
// and the occupancy.
void WriteAtomExtras(Json& json, const Atom& atom, const NameTable* names, const TypeTable& types) {
  json << ",\"extras\":{\"serial\":";
  json.Unsigned(atom.Number);
  const int element = ElementOfName(types.Names[atom.TypeIndex]);
  if (element > 0) {
    const char* symbol = ElementTable[element].Symbol;
    json << ",\"element\":";
    json.String(std::string_view(symbol, symbol[1] == ' ' ? 1 : 2));
  }
  if (names && HasArchiveData(atom)) {
    const auto text = [&](uint32_t id) {
      return id < names->Texts.size() ? std::string_view(names->Texts[id]) : std::string_view();
    };
    json << ",\"atom_name\":";
    json.String(text(atom.AtomName)) << ",\"residue_name\":";
    json.String(text(atom.ResidueName)) << ",\"residue_number\":";
    json.Signed(atom.ResidueNumber);
    if (atom.InsertionCode != ' ' && atom.InsertionCode != '\0') {
      json << ",\"insertion_code\":";
      json.String(std::string_view(&atom.InsertionCode, 1));
    }
    json << ",\"chain\":";
    json.String(text(atom.Chain));
    // JSON has no word for a value that is not a finite number.
    if (std::isfinite(atom.BFactor)) json << ",\"b_factor\":", json.Shortest(atom.BFactor);
    if (std::isfinite(atom.Occupancy)) json << ",\"occupancy\":", json.Shortest(atom.Occupancy);
  }
  json << "}";
}

void WriteObjectNode(Json& json, const PlacedObject& object, ObjectKind kind,
                     const TypeTable& types, int decimals) {
  json << "{\"name\":";
  json.String(SceneObjectName(kind, object, types)) << ",\"mesh\":";
  json.Unsigned(object.Mesh) << ",\"translation\":";
  json.FixedTriple(object.Translation, decimals);
  if (object.Rotation != kNoRotation) {
    json << ",\"rotation\":";
    json.ShortestQuad(object.Rotation);
  }
  json << ",\"scale\":";
  json.FixedTriple(object.Scale, decimals + 2);
  if (kind == ObjectKind::Atom && object.Source)
    WriteAtomExtras(json, *object.Source, object.Names, types);
  json << "}";
}

std::string InstancedName(const SceneGraph& graph, const GraphMesh& mesh) {
  return std::string(mesh.Shape == TemplateShape::Sphere ? "Atoms " : "Bonds ") +
         graph.Materials[mesh.Material].Name;
}

void WriteInstancedNode(Json& json, const SceneGraph& graph, const BufferPlan& plan, uint32_t m) {
  const InstanceAccessors& instances = plan.Instances[m];
  json << "{\"name\":";
  json.String(InstancedName(graph, graph.Meshes[m])) << ",\"mesh\":";
  json.Unsigned(m) << ",\"extensions\":{\"EXT_mesh_gpu_instancing\":{\"attributes\":{";
  json << "\"TRANSLATION\":";
  json.Unsigned(static_cast<uint64_t>(instances.Translation));
  if (instances.Rotation >= 0) {
    json << ",\"ROTATION\":";
    json.Unsigned(static_cast<uint64_t>(instances.Rotation));
  }
  json << ",\"SCALE\":";
  json.Unsigned(static_cast<uint64_t>(instances.Scale)) << "}}}}";
}

void WriteRigNodes(Json& json, const SceneGraph& graph, bool afterObjects, int decimals) {
  for (size_t i = 0; i < graph.Spots.size(); ++i) {
    const SceneSpot& spot = graph.Spots[i];
    json << (i == 0 && !afterObjects ? "{\"name\":" : ",{\"name\":");
    json.String(spot.Name) << ",\"translation\":";
    json.FixedTriple(spot.Position, decimals) << ",\"rotation\":";
    json.ShortestQuad(spot.Rotation) << ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":";
    json.Unsigned(i) << "}}}";
  }
  json << ",{\"name\":\"Camera01\",\"translation\":";
  json.FixedTriple(graph.Camera.Position, decimals) << ",\"rotation\":";
  json.ShortestQuad(graph.Camera.Rotation) << ",\"camera\":0}";
}

void WriteNodes(Json& json, const SceneGraph& graph, const TypeTable& types, GltfLayout layout,
                const BufferPlan& plan, const NodeNumbers& n, int decimals) {
  json << "\"nodes\":[";
  const bool instanced = layout == GltfLayout::Instanced;
  bool first = true;
  auto separate = [&] {
    if (!first) json << ",";
    first = false;
  };
  for (const ObjectKind kind : {ObjectKind::Atom, ObjectKind::Bond}) {
    const bool atoms = kind == ObjectKind::Atom;
    const std::vector<PlacedObject>& objects = atoms ? graph.Atoms : graph.Bonds;
    if (objects.empty()) continue;
    separate();
    WriteParent(json, atoms ? "Atoms" : "Bonds", atoms ? n.FirstAtom : n.FirstBond,
                atoms ? n.AtomChildren : n.BondChildren);
    const TemplateShape shape = atoms ? TemplateShape::Sphere : TemplateShape::Cylinder;
    if (instanced) {
      for (uint32_t m = 0; m < graph.Meshes.size(); ++m)
        if (graph.Meshes[m].Shape == shape) {
          json << ",";
          WriteInstancedNode(json, graph, plan, m);
        }
    } else {
      for (const PlacedObject& object : objects) {
        json << ",";
        WriteObjectNode(json, object, kind, types, decimals);
      }
    }
  }
  WriteRigNodes(json, graph, !first, decimals);
  json << "]";
}

void WriteLights(Json& json, const SceneGraph& graph) {
  json << "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[";
  for (size_t i = 0; i < graph.Spots.size(); ++i) {
    const SceneSpot& spot = graph.Spots[i];
    if (i) json << ",";
    json << "{\"name\":";
    json.String(spot.Name) << ",\"type\":\"spot\",\"color\":[";
    json.Shortest(spot.Linear) << ",";
    json.Shortest(spot.Linear) << ",";
    json.Shortest(spot.Linear) << "],\"intensity\":";
    json.Shortest(spot.Intensity) << ",\"spot\":{\"innerConeAngle\":";
    json.Shortest(spot.InnerCone) << ",\"outerConeAngle\":";
    json.Shortest(spot.OuterCone) << "}}";
  }
  json << "]}}";
}

void WriteMeshesAndMaterials(Json& json, const SceneGraph& graph, const BufferPlan& plan) {
  json << ",\"meshes\":[";
  for (size_t m = 0; m < graph.Meshes.size(); ++m) {
    const GraphMesh& mesh = graph.Meshes[m];
    const bool sphere = mesh.Shape == TemplateShape::Sphere;
    const MeshAccessors& accessors = sphere ? plan.Sphere : plan.Cylinder;
    if (m) json << ",";
    json << "{\"name\":";
    json.String(std::string(sphere ? "Sphere " : "Cylinder ") + graph.Materials[mesh.Material].Name)
        << ",\"primitives\":[{\"attributes\":{\"POSITION\":";
    json.Unsigned(accessors.Position) << ",\"NORMAL\":";
    json.Unsigned(accessors.Normal) << "},\"indices\":";
    json.Unsigned(accessors.Indices) << ",\"material\":";
    json.Unsigned(mesh.Material) << "}]}";
  }
  json << "],\"materials\":[";
  for (size_t i = 0; i < graph.Materials.size(); ++i) {
    const MaterialLook& look = graph.Materials[i];
    if (i) json << ",";
    json << "{\"name\":";
    json.String(look.Name) << ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
    for (int c = 0; c < 3; ++c) json.Shortest(LinearFromSrgb(look.Srgb[c])) << ",";
    json << "1],\"metallicFactor\":";
    json.Shortest(look.Metallic) << ",\"roughnessFactor\":";
    json.Shortest(look.Roughness) << "}}";
  }
  json << "]";
}

void WriteBufferParts(Json& json, const BufferPlan& plan, const std::string& binaryUri) {
  json << ",\"accessors\":[";
  for (size_t i = 0; i < plan.Accessors.size(); ++i) {
    const AccessorPlan& accessor = plan.Accessors[i];
    if (i) json << ",";
    json << "{\"bufferView\":";
    json.Unsigned(accessor.View) << ",\"componentType\":";
    json.Unsigned(accessor.ComponentType) << ",\"count\":";
    json.Unsigned(accessor.Count) << ",\"type\":\"" << accessor.Type << "\"";
    if (accessor.BoundsOf) {
      const UnitMesh& mesh = *accessor.BoundsOf;
      json << ",\"min\":[";
      for (int c = 0; c < 3; ++c) json.Exact(mesh.Min[c]) << (c < 2 ? "," : "]");
      json << ",\"max\":[";
      for (int c = 0; c < 3; ++c) json.Exact(mesh.Max[c]) << (c < 2 ? "," : "]");
    }
    json << "}";
  }
  json << "],\"bufferViews\":[";
  for (size_t i = 0; i < plan.Views.size(); ++i) {
    const ViewPlan& view = plan.Views[i];
    if (i) json << ",";
    json << "{\"buffer\":0,\"byteOffset\":";
    json.Unsigned(view.Offset) << ",\"byteLength\":";
    json.Unsigned(view.Length);
    if (view.Target) {
      json << ",\"target\":";
      json.Unsigned(view.Target);
    }
    json << "}";
  }
  json << "],\"buffers\":[{\"byteLength\":";
  json.Unsigned(plan.Length);
  if (!binaryUri.empty()) {
    json << ",\"uri\":";
    json.String(binaryUri);
  }
  json << "}]";
}

// ---- Binary ----

void WriteMeshData(ByteSink& out, const UnitMesh& mesh) {
  out.PutFloats(mesh.Positions.data(), mesh.Positions.size());
  out.PutFloats(mesh.Normals.data(), mesh.Normals.size());
  if (WideIndices(mesh)) {
    out.Put(mesh.Indices.data(), mesh.Indices.size() * 4);
  } else {
    std::vector<uint16_t> narrow(mesh.Indices.begin(), mesh.Indices.end());
    out.Put(narrow.data(), narrow.size() * 2);
    out.PutRepeated('\0', Padded4(narrow.size() * 2) - narrow.size() * 2);
  }
}

// The objects of every mesh in emission order, as indexes into the atom or
// the bond list: one pass over each list instead of one per mesh and field.
struct MeshMembers {
  std::vector<uint32_t> Order;  // mesh by mesh
  std::vector<uint64_t> Start;  // mesh m holds Order[Start[m]] .. Order[Start[m + 1] - 1]
};

MeshMembers MembersOfMeshes(const SceneGraph& graph, const BufferPlan& plan) {
  MeshMembers members;
  members.Start.assign(graph.Meshes.size() + 1, 0);
  for (size_t m = 0; m < graph.Meshes.size(); ++m)
    members.Start[m + 1] = members.Start[m] + plan.ObjectsOfMesh[m];
  members.Order.resize(members.Start.back());
  std::vector<uint64_t> next(members.Start.begin(), members.Start.end() - 1);
  for (const std::vector<PlacedObject>* objects : {&graph.Atoms, &graph.Bonds})
    for (uint32_t i = 0; i < objects->size(); ++i) members.Order[next[(*objects)[i].Mesh]++] = i;
  return members;
}

// Below this many instances the instance data is gathered on the calling
// thread.
constexpr uint64_t kInstancesPerThread = 20000;

// The instance attributes of every mesh (translations, rotations of the
// cylinders, scales), gathered in memory side by side for a large scene and
// then written in one piece. `first` is the offset of the first instance
// view in the buffer: the views follow one another without gaps (all their
// lengths are multiples of 4).
void WriteInstanceData(ByteSink& out, const SceneGraph& graph, const BufferPlan& plan,
                       uint64_t first) {
  const MeshMembers members = MembersOfMeshes(graph, plan);
  const uint64_t total = members.Order.size();
  // Not value-initialised: the pages are first touched by the threads that
  // fill them.
  const size_t floats = static_cast<size_t>((plan.Length - first) / 4);
  const std::unique_ptr<float[]> data(new float[floats]);
  const size_t pieces =
      std::max<size_t>(1, std::min<size_t>(ConversionThreads(), total / kInstancesPerThread));
  RunPieces(pieces, [&](size_t piece) {
    const uint64_t from = total * piece / pieces, to = total * (piece + 1) / pieces;
    for (uint32_t m = 0; m < graph.Meshes.size(); ++m) {
      const uint64_t begin = std::max(from, members.Start[m]),
                     end = std::min(to, members.Start[m + 1]);
      if (begin >= end) continue;
      const bool sphere = graph.Meshes[m].Shape == TemplateShape::Sphere;
      const std::vector<PlacedObject>& objects = sphere ? graph.Atoms : graph.Bonds;
      const InstanceAccessors& instances = plan.Instances[m];
      const auto field = [&](int accessor) {
        return data.get() + (plan.Views[plan.Accessors[accessor].View].Offset - first) / 4;
      };
      float* translation = field(instances.Translation);
      float* rotation = sphere ? nullptr : field(instances.Rotation);
      float* scale = field(instances.Scale);
      for (uint64_t k = begin; k < end; ++k) {
        const PlacedObject& object = objects[members.Order[k]];
        const uint64_t at = k - members.Start[m];
        std::copy(object.Translation.begin(), object.Translation.end(), translation + 3 * at);
        if (rotation) std::copy(object.Rotation.begin(), object.Rotation.end(), rotation + 4 * at);
        std::copy(object.Scale.begin(), object.Scale.end(), scale + 3 * at);
      }
    }
  });
  out.PutFloats(data.get(), floats);
}

}  // namespace

void WriteGltfJson(ByteSink& out, const SceneGraph& graph, const TypeTable& types,
                   GltfLayout layout, const std::string& binaryUri) {
  const BufferPlan plan = MakePlan(graph, layout);
  const NodeNumbers n = NumberNodes(graph, layout);
  const int decimals = DecimalsForScale(graph.Scale);
  Json json(out);
  json << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Zelto\"},\"extensionsUsed\":[";
  json << "\"KHR_lights_punctual\"";
  if (layout == GltfLayout::Instanced && !graph.Meshes.empty())
    json << ",\"EXT_mesh_gpu_instancing\"";
  json << "],";
  WriteLights(json, graph);
  json << ",\"scene\":0,\"scenes\":[{\"name\":\"Molecule\",\"nodes\":[";
  if (n.AtomsParent >= 0) json.Unsigned(static_cast<uint64_t>(n.AtomsParent)) << ",";
  if (n.BondsParent >= 0) json.Unsigned(static_cast<uint64_t>(n.BondsParent)) << ",";
  for (uint64_t i = 0; i < graph.Spots.size(); ++i) json.Unsigned(n.FirstSpot + i) << ",";
  json.Unsigned(n.CameraNode) << "]}],";
  WriteNodes(json, graph, types, layout, plan, n, decimals);
  json
      << ",\"cameras\":[{\"name\":\"Camera01\",\"type\":\"perspective\",\"perspective\":{\"yfov\":";
  json.Shortest(graph.Camera.VerticalFov) << ",\"znear\":";
  json.Shortest(graph.Camera.Near) << ",\"zfar\":";
  json.Shortest(graph.Camera.Far) << "}}]";
  if (!graph.Meshes.empty()) {
    WriteMeshesAndMaterials(json, graph, plan);
    WriteBufferParts(json, plan, binaryUri);
  }
  json << "}";
}

uint64_t GltfBinaryLength(const SceneGraph& graph, GltfLayout layout) {
  return graph.Meshes.empty() ? 0 : MakePlan(graph, layout).Length;
}

void WriteGltfBinary(ByteSink& out, const SceneGraph& graph, GltfLayout layout) {
  if (graph.Meshes.empty()) return;
  const BufferPlan plan = MakePlan(graph, layout);
  if (plan.HasSphere) WriteMeshData(out, graph.Sphere);
  if (plan.HasCylinder) WriteMeshData(out, graph.Cylinder);
  if (layout != GltfLayout::Instanced || plan.Instances.empty()) return;
  const uint64_t first = plan.Views[plan.Accessors[plan.Instances[0].Translation].View].Offset;
  WriteInstanceData(out, graph, plan, first);
}

uint64_t GlbLength(uint64_t jsonLength, uint64_t binaryLength) {
  return 12 + 8 + Padded4(jsonLength) + (binaryLength ? 8 + Padded4(binaryLength) : 0);
}

void WriteGlb(ByteSink& out, const SceneGraph& graph, const TypeTable& types, GltfLayout layout,
              uint64_t jsonLength) {
  const uint64_t binaryLength = GltfBinaryLength(graph, layout);
  out.PutU32(kGlbMagic);
  out.PutU32(2);
  out.PutU32(static_cast<uint32_t>(GlbLength(jsonLength, binaryLength)));
  out.PutU32(static_cast<uint32_t>(Padded4(jsonLength)));
  out.PutU32(kJsonChunk);
  WriteGltfJson(out, graph, types, layout, {});
  out.PutRepeated(' ', Padded4(jsonLength) - jsonLength);
  if (!binaryLength) return;
  out.PutU32(static_cast<uint32_t>(Padded4(binaryLength)));
  out.PutU32(kBinChunk);
  WriteGltfBinary(out, graph, layout);
  out.PutRepeated('\0', Padded4(binaryLength) - binaryLength);
}

std::string BinaryPathFor(const std::string& gltfPath) {
  const size_t slash = gltfPath.rfind('/');
  const size_t dot = gltfPath.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? gltfPath.substr(0, dot) : gltfPath) + ".bin";
}

std::string Base64Text(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = uint32_t(uint8_t(bytes[i])) << 16 |
                           uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2]));
    for (int shift = 18; shift >= 0; shift -= 6) text += kDigits[(group >> shift) & 0x3F];
  }
  if (const size_t left = bytes.size() - i) {
    uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
    if (left == 2) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    text += kDigits[(group >> 18) & 0x3F];
    text += kDigits[(group >> 12) & 0x3F];
    text += left == 2 ? kDigits[(group >> 6) & 0x3F] : '=';
    text += '=';
  }
  return text;
}

std::string UriOfFileName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

namespace {

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SizeText(uint64_t bytes) {
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f MiB", mib);
  return std::to_string(bytes) + " bytes (" + text + ")";
}

ExportResult TooLarge(const std::string& path, uint64_t needed) {
  return {ExportStatus::SceneTooLarge, "The scene is too large for a glTF file (4 GiB at most): " +
                                           QuotedName(path) + " would need " + SizeText(needed)};
}

ExportResult WriteFailure(const std::string& path, int error) {
  return {ExportStatus::WriteFailed,
          "Cannot write " + QuotedName(path) + ": " + std::strerror(error ? error : EIO)};
}

// Writes through `file` with `write`, then replaces the target; the target
// is kept when anything failed.
template <typename Writer>
ExportResult WriteAll(ReplacingFile& file, const std::string& path, Writer write) {
  ByteSink out(file.Stream());
  write(out);
  if (!out.Flush()) {
    const int error = out.Error();
    file.Abandon();
    return WriteFailure(path, error);
  }
  return {};
}

}  // namespace

ExportResult CheckGltfSize(const std::string& path, GltfContainer container, uint64_t jsonLength,
                           uint64_t binaryLength) {
  if (container == GltfContainer::Binary) {
    const uint64_t total = GlbLength(jsonLength, binaryLength);
    return total > kMaxGltfBytes ? TooLarge(path, total) : ExportResult{};
  }
  if (binaryLength > kMaxGltfBytes) return TooLarge(BinaryPathFor(path), binaryLength);
  if (jsonLength > kMaxGltfBytes) return TooLarge(path, jsonLength);
  return {};
}

ExportResult WriteGltfFile(const std::string& path, const SceneGraph& graph, const TypeTable& types,
                           GltfLayout layout, GltfContainer container) {
  const uint64_t binaryLength = GltfBinaryLength(graph, layout);
  const std::string binaryPath = BinaryPathFor(path);
  std::string uri;
  if (container == GltfContainer::Separate && binaryLength) {
    uri = UriOfFileName(FileNameOf(binaryPath));
  } else if (container == GltfContainer::Embedded && binaryLength) {
    if (binaryLength > kMaxGltfBytes) return TooLarge(path, binaryLength);
    std::string binary;
    ByteSink bytes(binary);
    WriteGltfBinary(bytes, graph, layout);
    uri = "data:application/octet-stream;base64," + Base64Text(binary);
  }
  ByteSink counter;
  WriteGltfJson(counter, graph, types, layout, uri);
  const uint64_t jsonLength = counter.Count();

  if (ExportResult fits = CheckGltfSize(path, container, jsonLength, binaryLength); !fits.Ok())
    return fits;
  if (container != GltfContainer::Separate) {
    ReplacingFile file;
    if (ExportResult created = file.Create(path); !created.Ok()) return created;
    if (ExportResult written = WriteAll(file, path,
                                        [&](ByteSink& out) {
                                          if (container == GltfContainer::Binary)
                                            WriteGlb(out, graph, types, layout, jsonLength);
                                          else
                                            WriteGltfJson(out, graph, types, layout, uri);
                                        });
        !written.Ok())
      return written;
    return file.Commit();
  }

  ReplacingFile json;
  if (ExportResult created = json.Create(path); !created.Ok()) return created;
  ReplacingFile binary;
  if (binaryLength) {
    if (ExportResult created = binary.Create(binaryPath); !created.Ok()) return created;
    if (ExportResult written = WriteAll(
            binary, binaryPath, [&](ByteSink& out) { WriteGltfBinary(out, graph, layout); });
        !written.Ok())
      return written;
  }
  if (ExportResult written = WriteAll(
          json, path, [&](ByteSink& out) { WriteGltfJson(out, graph, types, layout, uri); });
      !written.Ok())
    return written;
  ExportResult binaryCommitted;
  if (binaryLength) {
    binaryCommitted = binary.Commit();
    if (!binaryCommitted.Ok()) return binaryCommitted;
  }
  ExportResult committed = json.Commit();
  if (committed.Ok() && committed.Note.empty()) committed.Note = binaryCommitted.Note;
  return committed;
}

}  // namespace zelto
