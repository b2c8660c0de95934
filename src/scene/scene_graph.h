// The molecule as a graph of placed objects, for the outputs that keep one
// shared mesh per template and material and place it once per atom or bond
// (glTF, OBJ): the unit meshes made from the templates, with normals, the
// objects with their names, materials and transforms, the light rig and the
// camera, all in the Y-up frame of those formats.
//
// Frame: a point turned by the view is taken into the .3DS scene's Z-up axes
// and from there to Y-up (x, z, -y), so the preview's up is +Y, its right +X
// and the viewer on +Z: a proper rotation of the file's coordinates. Lengths
// are in Angstrom times the user's scale (glTF reads them as metres).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/elements.h"
#include "model/model.h"
#include "scene/geometry.h"
#include "scene/materials.h"
#include "scene/options.h"
#include "scene/scene.h"
#include "scene/templates.h"
#include "view/view.h"

namespace zelto {

// x, y, z, w: the order glTF stores a rotation in.
using Quaternion = std::array<float, 4>;
constexpr Quaternion kNoRotation{0, 0, 0, 1};

// A template as a mesh of its own: the sphere scaled to radius 1 around the
// origin, the cylinder to length 1 along +x and radius 1. A vertex is split
// where faces of different smoothing groups meet, so every vertex has one
// unit normal; faces whose corners repeat a vertex are dropped.
struct UnitMesh {
  std::vector<float> Positions;   // x, y, z per vertex
  std::vector<float> Normals;     // unit length, x, y, z per vertex
  std::vector<uint32_t> Indices;  // three per triangle, counter-clockwise seen from outside
  Point3f Min{}, Max{};           // bounds of Positions
  size_t VertexCount() const { return Positions.size() / 3; }
};

UnitMesh MakeUnitMesh(const TemplateStore& store, TemplateShape shape);

enum class ObjectKind : uint8_t { Atom, Bond };

// One atom or bond: which mesh it shows and where. The unit mesh is scaled,
// then rotated, then moved, as a glTF node's transform is applied.
struct PlacedObject {
  uint32_t Number = 0;           // 1 upwards per kind, in the order the .3DS export numbers them
  uint32_t Mesh = 0;             // index into SceneGraph::Meshes
  const Atom* Source = nullptr;  // the atom (atoms only), for the name
  const NameTable* Names = nullptr;  // the model's archive texts, for the name
  Point3f Translation{};
  Quaternion Rotation = kNoRotation;
  Point3f Scale{1, 1, 1};
};

// The name of a scene object: "Atom12 CA ALA A5" (number, then atom name,
// residue and chain with residue number) for an atom the archive describes
// (PDB and mmCIF), otherwise "Atom12 C" (number, element symbol); "Bond7".
// The one place object names are made, so every output names them alike.
std::string SceneObjectName(ObjectKind kind, const PlacedObject& object, const TypeTable& types);

// How a scene material looks in a physically based renderer.
struct MaterialLook {
  Material Source;  // its name and colours
  std::string Name;
  std::array<uint8_t, 3> Srgb{};      // base colour: the diffuse colour the preview shows
  float Metallic = 0, Roughness = 0;  // 0 to 1
};

// The look of a scene material. A material whose highlight is tinted is one
// of 3D Studio's metals (they reflect in their own colour, plastics in
// white) and fully metallic; the roughness falls as the shininess rises.
MaterialLook LookOfMaterial(const Material& material);

// An sRGB component (0 to 255) as the linear value glTF colour factors hold.
float LinearFromSrgb(uint8_t component);

struct GraphMesh {
  TemplateShape Shape = TemplateShape::Sphere;
  uint32_t Material = 0;  // index into SceneGraph::Materials
  uint64_t Objects = 0;   // the atoms or bonds that show it
};

struct SceneSpot {
  std::string Name;  // "Spot01" ...
  Point3f Position{};
  Quaternion Rotation = kNoRotation;   // turns -z onto the light's direction
  float InnerCone = 0, OuterCone = 0;  // radians from the axis
  float Intensity = 0;                 // candela
  float Linear = 0;                    // grey level, linear
};

struct SceneViewpoint {
  Point3f Position{};
  Quaternion Rotation = kNoRotation;  // turns -z onto the direction of view
  float VerticalFov = 0;              // radians
  float Near = 0, Far = 0;
};

// What the scene outputs write.
struct SceneGraph {
  UnitMesh Sphere, Cylinder;
  std::vector<MaterialLook> Materials;  // in order of first use
  std::vector<GraphMesh> Meshes;        // one per (template, material) used
  std::vector<PlacedObject> Atoms;      // in emission order
  std::vector<PlacedObject> Bonds;
  std::array<SceneSpot, 4> Spots;
  SceneViewpoint Camera;
  double Scale = 1.0;  // scene units per Angstrom
};

struct SceneGraphOptions {
  double Scale = 1.0;  // scene units per Angstrom
};

// Places every primitive of the scene as the .3DS export draws them (the
// cylinders, then the spheres, turned by the scene's rotation). The lights
// and camera follow from the model radius. False when memory runs out (the
// graph is then empty).
bool BuildSceneGraph(const Scene& scene, const TemplateStores& templates,
                     const SceneGraphOptions& graphOptions, SceneGraph& graph);

// The Y-up point of a model point turned by `rotation`, `unit` scene units
// per model unit.
std::array<double, 3> ScenePoint(const Matrix3& rotation, ModelPoint p, double unit);

// The unit quaternion that turns unit vector `from` onto the direction of
// `to` along the shortest arc (a half turn about `halfTurnAxis` when they
// are opposite).
Quaternion ShortestArc(const std::array<double, 3>& from, const std::array<double, 3>& to,
                       const std::array<double, 3>& halfTurnAxis);

}  // namespace zelto
