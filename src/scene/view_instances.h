// What the window's 3-D view draws, taken from the described scene (the
// same Scene every export writes): each sphere and cylinder as one record
// the view uploads once per scene, the triangle meshes (cartoons, surfaces)
// with a material per vertex, and the scene's material table. A bond drawn
// as two halves in its atoms' materials becomes one cylinder with a
// material either side of its middle, which draws the same pixels with one
// primitive instead of two.
//
// The lighting is the exports' rig (lights.h: four grey spotlights and the
// ambient light, placed from the molecule's radius in the exports' axes),
// carried into the view's axes, and shaded as the view's shaders shade it,
// so tests can tell the colour a lit point must show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "scene/scene.h"
#include "view/view.h"

namespace zelto {

// One sphere as the view's vertex buffer holds it: 32 bytes, model units
// about the molecule's centre.
struct ViewSphere {
  float X = 0, Y = 0, Z = 0, Radius = 0;
  uint32_t Material = 0;
  uint32_t Atom = 0;  // its index in the atom list
  uint32_t Unused[2] = {0, 0};
};
static_assert(sizeof(ViewSphere) == 32);

// One cylinder: 48 bytes. Points nearer the first end than Split (a
// fraction of the length) are of FirstMaterial, the rest of SecondMaterial.
// The part of a bond inside its atoms' spheres is left out (it never
// shows, and a processor renderer would shade it all the same), so the
// ends lie where the bond leaves its atoms; a bond wholly inside them has
// no record.
struct ViewCylinder {
  float X1 = 0, Y1 = 0, Z1 = 0, Radius = 0;
  float X2 = 0, Y2 = 0, Z2 = 0, Split = 1;
  uint32_t FirstMaterial = 0, SecondMaterial = 0;
  uint32_t FirstAtom = 0, SecondAtom = 0;  // the bond's atoms, in the atom list
};
static_assert(sizeof(ViewCylinder) == 48);

// A triangle mesh, each triangle of one material as the exports split it:
// the material two of its corners share, else its first corner's.
struct ViewMesh {
  std::vector<float> Positions;  // x, y, z per vertex, model units
  std::vector<float> Normals;
  std::vector<uint32_t> Indices;
  std::vector<uint32_t> TriangleMaterials;  // one per triangle
};

struct ViewInstances {
  std::vector<ViewSphere> Spheres;
  std::vector<ViewCylinder> Cylinders;
  std::vector<ViewMesh> Meshes;
  std::vector<Material> Materials;  // the scene's table, indexed by the records
  float LargestRadius = 0;          // of the spheres, model units
  float LongestCylinder = 0;        // its length plus its diameter, model units
  int64_t ModelRadius = 0;          // what the light rig is placed from
  bool Empty() const { return Spheres.empty() && Cylinders.empty() && Meshes.empty(); }
};

// The records of a scene (nothing for a scene of no molecule); a bond's
// two halves in its atoms' materials become one cylinder.
ViewInstances ViewInstancesOf(const Scene& scene);

// The zoom at which the records, turned as the view turns them, fill the
// window: their farthest reach from the turning centre across and up and
// down (radii included) comes to kFillMargin of the window's half width or
// half height, whichever is reached first. The fitted scale alone holds the
// molecule's bounding sphere at any turn, so a protein fills about half
// the window; this is the view's fit for the turn it shows. 1 when there
// is nothing to fit.
constexpr double kFillMargin = 0.95;
double FillingZoom(const ViewInstances& instances, const ViewState& view);

// The sphere nearest the viewer whose disc covers the window point (x, y)
// of the view (pixels, y down); null when none does.
const ViewSphere* PickSphere(const ViewInstances& instances, const ViewState& view, double x,
                             double y);

// The exports' four spotlights as the view lights with them: seen from the
// molecule's centre, each as a direction towards it in the view's turned
// axes (x right, y down, z away from the viewer), the half vector between
// it and the viewer, and its strength there (its grey times its cone's
// fall-off at the centre). The nearest stands five molecule radii away, so
// one direction serves the whole molecule; 3D Studio's spotlights do not
// fade with distance, and neither do these.
struct ViewLight {
  std::array<float, 3> Direction{}, Half{};
  float Strength = 0;
};
constexpr float kViewLightLevel = 192 / 255.0f;   // each spotlight's grey
constexpr float kViewAmbientLevel = 64 / 255.0f;  // the scenes' ambient grey
std::array<ViewLight, 4> ViewLightRig(int64_t modelRadius, float largestRadius);

// The Blinn-Phong exponent of a material's shininess (percent), as the
// glTF files' roughness (1 - shininess) gives it.
float SpecularExponent(uint8_t shininess);

// The colour the view shows of a surface of `material` whose unit normal
// is `n` (turned axes), seen along +z: the shaders' sum.
Rgb ShadeInView(const Material& material, std::array<double, 3> n,
                const std::array<ViewLight, 4>& rig);

// Since the light depends on the normal alone, the view looks it up: each
// material's colours over the normals that face the viewer, made once per
// scene. A tile of kShadingSide x kShadingSide texels per material, side by
// side, kShadingTilesPerRow a row; texel (i, j) of a tile is the normal
// whose x and y are -1 + 2i / (side - 1) and -1 + 2j / (side - 1) (brought
// to the rim when outside it) and whose z is towards the viewer.
constexpr int kShadingSide = 64, kShadingTilesPerRow = 256;
struct ShadingMap {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Texels;  // RGBA, row by row
};
ShadingMap BakeShadingMap(const std::vector<Material>& materials,
                          const std::array<ViewLight, 4>& rig);
std::array<double, 3> NormalOfShadingTexel(int i, int j);

}  // namespace zelto
