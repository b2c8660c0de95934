// The 3-D view's records of a described scene, its light rig and picking.
#include "scene/view_instances.h"

#include <algorithm>
#include <cmath>

#include "scene/lights.h"

namespace zelto {
namespace {

ViewSphere SphereRecord(const SceneSpheres& spheres, size_t i) {
  const ModelPoint c = spheres.Centres[i];
  ViewSphere s;
  s.X = float(c.X), s.Y = float(c.Y), s.Z = float(c.Z);
  s.Radius = float(spheres.Radii[i]);
  s.Material = spheres.Materials[i];
  s.Atom = spheres.Atoms[i];
  return s;
}

double Length(ModelPoint a, ModelPoint b) {
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, dz = double(b.Z) - a.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether cylinders i and i + 1 are the two halves of one bond: the first
// ends where the second starts, each of one atom, of one radius.
bool HalvesOfOneBond(const SceneCylinders& c, size_t i) {
  return i + 1 < c.Count() && c.Seconds[i] == c.Firsts[i + 1] &&
         c.FirstAtoms[i] == c.SecondAtoms[i] && c.FirstAtoms[i + 1] == c.SecondAtoms[i + 1] &&
         c.FirstAtoms[i] != c.FirstAtoms[i + 1] && c.Radii[i] == c.Radii[i + 1];
}

constexpr uint32_t kNoSphere = ~uint32_t{0};

}  // namespace

ViewInstances ViewInstancesOf(const Scene& scene) {
  ViewInstances out;
  out.Materials = scene.Materials;
  out.ModelRadius = scene.ModelRadius;
  if (!scene.HasMolecule()) return out;

  const SceneSpheres& spheres = scene.Spheres;
  out.Spheres.resize(spheres.Count());
  for (size_t i = 0; i < spheres.Count(); ++i) {
    out.Spheres[i] = SphereRecord(spheres, i);
    out.LargestRadius = std::max(out.LargestRadius, out.Spheres[i].Radius);
  }

  // The sphere drawn for each atom, to trim bonds by.
  std::vector<uint32_t> sphereOfAtom;
  if (spheres.Count() > 0) {
    sphereOfAtom.assign(scene.AtomMaterials.size(), kNoSphere);
    for (size_t i = 0; i < spheres.Count(); ++i)
      if (spheres.Atoms[i] < sphereOfAtom.size()) sphereOfAtom[spheres.Atoms[i]] = uint32_t(i);
  }
  // How much of a bond's end lies inside its atom's sphere, unseen: the
  // cylinder of radius r goes into a sphere of radius R centred on its end
  // as far as sqrt(R^2 - r^2), where its rim meets the sphere. Only an end
  // at the centre of a drawn sphere is trimmed.
  const auto hiddenLength = [&](uint32_t atom, ModelPoint end, double radius) {
    if (atom >= sphereOfAtom.size() || sphereOfAtom[atom] == kNoSphere) return 0.0;
    const size_t sphere = sphereOfAtom[atom];
    if (!(spheres.Centres[sphere] == end)) return 0.0;
    const double r = spheres.Radii[sphere];
    return r > radius ? std::sqrt(r * r - radius * radius) : 0.0;
  };

  // A bond's two halves meet at its integer midpoint, within half a model
  // unit (1/500 A) of the straight line the one cylinder draws.
  const SceneCylinders& c = scene.Cylinders;
  out.Cylinders.reserve(c.Count());
  for (size_t i = 0; i < c.Count(); ++i) {
    ViewCylinder v;
    const ModelPoint a = c.Firsts[i];
    ModelPoint b = c.Seconds[i];
    const uint32_t firstAtom = c.FirstAtoms[i];
    uint32_t secondAtom = c.SecondAtoms[i];
    v.FirstMaterial = v.SecondMaterial = c.Materials[i];
    const double radius = c.Radii[i];
    double split = 1;  // along the whole length
    if (scene.BondsInAtomColours && HalvesOfOneBond(c, i)) {
      b = c.Seconds[i + 1];
      secondAtom = c.SecondAtoms[i + 1];
      v.SecondMaterial = c.Materials[i + 1];
      split = Length(a, c.Seconds[i]);
      ++i;
    } else {
      split = Length(a, b);
    }
    const double length = Length(a, b);
    if (length <= 0) continue;
    const double fromA = hiddenLength(firstAtom, a, radius);
    const double fromB = hiddenLength(secondAtom, b, radius);
    // Wholly inside its two atoms: nothing of it shows.
    if (fromA + fromB >= length) continue;
    const double shown = length - fromA - fromB;
    const double ux = (double(b.X) - a.X) / length, uy = (double(b.Y) - a.Y) / length,
                 uz = (double(b.Z) - a.Z) / length;
    v.X1 = float(a.X + ux * fromA), v.Y1 = float(a.Y + uy * fromA), v.Z1 = float(a.Z + uz * fromA);
    v.X2 = float(b.X - ux * fromB), v.Y2 = float(b.Y - uy * fromB), v.Z2 = float(b.Z - uz * fromB);
    v.Split = float(std::clamp((split - fromA) / shown, 0.0, 1.0));
    v.Radius = float(radius);
    v.FirstAtom = firstAtom;
    v.SecondAtom = secondAtom;
    out.LongestCylinder = std::max(out.LongestCylinder, float(shown + 2.0 * radius));
    out.Cylinders.push_back(v);
  }

  for (const SceneMesh& mesh : scene.Meshes) {
    ViewMesh m;
    m.Positions = mesh.Positions;
    m.Normals = mesh.Normals;
    m.Indices = mesh.Indices;
    const size_t vertices = mesh.Positions.size() / 3;
    // An index past the vertices would make the view read outside its
    // buffer: such a mesh is left out rather than drawn wrong.
    const bool sound = std::all_of(m.Indices.begin(), m.Indices.end(),
                                   [&](uint32_t index) { return index < vertices; }) &&
                       m.Normals.size() == m.Positions.size() && m.Positions.size() % 3 == 0 &&
                       m.Indices.size() % 3 == 0;
    if (!sound || m.Indices.empty()) continue;
    const bool perVertex = mesh.VertexMaterials.size() == vertices;
    m.TriangleMaterials.reserve(m.Indices.size() / 3);
    for (size_t t = 0; t + 2 < m.Indices.size(); t += 3) {
      if (!perVertex) {
        m.TriangleMaterials.push_back(mesh.Material);
        continue;
      }
      const MaterialId a = mesh.VertexMaterials[m.Indices[t]];
      const MaterialId b = mesh.VertexMaterials[m.Indices[t + 1]];
      const MaterialId c = mesh.VertexMaterials[m.Indices[t + 2]];
      m.TriangleMaterials.push_back(b == c && a != b ? b : a);
    }
    out.Meshes.push_back(std::move(m));
  }
  return out;
}

double FillingZoom(const ViewInstances& instances, const ViewState& view) {
  const auto& r = view.Rotation;
  double across = 0, upDown = 0;
  const auto reach = [&](double x, double y, double z, double radius) {
    const double dx = x - view.CentreX, dy = y - view.CentreY, dz = z - view.CentreZ;
    across = std::max(across, std::abs(r[0][0] * dx + r[0][1] * dy + r[0][2] * dz) + radius);
    upDown = std::max(upDown, std::abs(r[1][0] * dx + r[1][1] * dy + r[1][2] * dz) + radius);
  };
  for (const ViewSphere& s : instances.Spheres) reach(s.X, s.Y, s.Z, s.Radius);
  for (const ViewCylinder& c : instances.Cylinders) {
    reach(c.X1, c.Y1, c.Z1, c.Radius);
    reach(c.X2, c.Y2, c.Z2, c.Radius);
  }
  for (const ViewMesh& m : instances.Meshes)
    for (size_t i = 0; i + 2 < m.Positions.size(); i += 3)
      reach(m.Positions[i], m.Positions[i + 1], m.Positions[i + 2], 0);
  // The width is rounded up to whole words: up to two pixels lie past the
  // window.
  const double halfWidth = view.ViewWidth / 2.0 - 2, halfHeight = view.ViewHeight / 2.0;
  double zoom = 1e300;
  if (across > 0) zoom = std::min(zoom, kFillMargin * halfWidth / (view.Scale * across));
  if (upDown > 0) zoom = std::min(zoom, kFillMargin * halfHeight / (view.Scale * upDown));
  if (!(zoom < 1e300) || !(view.Scale > 0)) return 1;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

const ViewSphere* PickSphere(const ViewInstances& instances, const ViewState& view, double x,
                             double y) {
  const ViewSphere* nearest = nullptr;
  double nearestDepth = 0;
  for (const ViewSphere& sphere : instances.Spheres) {
    const ViewPoint p = ProjectExactly(view, sphere.X, sphere.Y, sphere.Z);
    const double r = view.Scale * view.Zoom * sphere.Radius;
    const double dx = x - p.X, dy = y - p.Y;
    if (dx * dx + dy * dy > r * r) continue;
    // The sphere's surface under the point: its centre's depth less the
    // height of the cap there.
    const double depth = p.Depth - std::sqrt(std::max(0.0, r * r - dx * dx - dy * dy));
    if (!nearest || depth < nearestDepth) {
      nearest = &sphere;
      nearestDepth = depth;
    }
  }
  return nearest;
}

std::array<ViewLight, 4> ViewLightRig(int64_t modelRadius, float largestRadius) {
  // As the glTF files place it: a molecule of one atom still gets a rig a
  // few radii away.
  const int64_t radius =
      std::max<int64_t>({modelRadius, int64_t(std::ceil(2 * largestRadius)), 250});
  const std::array<Spotlight, 4> rig = SpotlightRig(radius);
  // The exports' axes are (screen x, depth, up).
  const auto turned = [](const Point3f& p) { return std::array<double, 3>{p[0], -p[2], p[1]}; };
  const auto unit = [](std::array<double, 3> v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& c : v) c /= length;
    return v;
  };
  const double degree = std::acos(-1.0) / 180;
  std::array<ViewLight, 4> lights;
  for (size_t i = 0; i < rig.size(); ++i) {
    const auto position = turned(rig[i].Position), target = turned(rig[i].Target);
    const auto toLight = unit(position);
    const auto beam =
        unit({target[0] - position[0], target[1] - position[1], target[2] - position[2]});
    const auto half = unit({toLight[0], toLight[1], toLight[2] - 1});
    // 3D Studio's hotspot and falloff are whole cone angles; between the
    // two the light fades smoothly.
    const double cosHotspot = std::cos(rig[i].Hotspot * degree / 2);
    const double cosFalloff = std::cos(rig[i].Falloff * degree / 2);
    const double cosAngle = -(toLight[0] * beam[0] + toLight[1] * beam[1] + toLight[2] * beam[2]);
    double t = cosHotspot > cosFalloff ? (cosAngle - cosFalloff) / (cosHotspot - cosFalloff)
                                       : (cosAngle >= cosFalloff ? 1.0 : 0.0);
    t = std::clamp(t, 0.0, 1.0);
    ViewLight& light = lights[i];
    for (int k = 0; k < 3; ++k) {
      light.Direction[k] = float(toLight[k]);
      light.Half[k] = float(half[k]);
    }
    light.Strength = float(kViewLightLevel * t * t * (3 - 2 * t));
  }
  return lights;
}

float SpecularExponent(uint8_t shininess) {
  const double roughness = std::clamp(1.0 - shininess / 100.0, 0.05, 1.0);
  const double alpha = roughness * roughness;
  return float(std::clamp(2.0 / (alpha * alpha) - 2.0, 1.0, 2048.0));
}

Rgb ShadeInView(const Material& material, std::array<double, 3> n,
                const std::array<ViewLight, 4>& rig) {
  // As Light() in the view's shaders, in double precision.
  const double exponent = SpecularExponent(material.Shininess);
  double diffuse = 0, specular = 0;
  for (const ViewLight& light : rig) {
    const double ndl =
        n[0] * light.Direction[0] + n[1] * light.Direction[1] + n[2] * light.Direction[2];
    const double ndh = n[0] * light.Half[0] + n[1] * light.Half[1] + n[2] * light.Half[2];
    if (ndl <= 0) continue;
    diffuse += light.Strength * ndl;
    specular += light.Strength * std::pow(std::max(ndh, 0.0), exponent);
  }
  const auto channel = [&](uint8_t a, uint8_t d, uint8_t s) {
    const double value = a / 255.0 * kViewAmbientLevel + d / 255.0 * diffuse + s / 255.0 * specular;
    return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  return {channel(material.Ambient.R, material.Diffuse.R, material.Specular.R),
          channel(material.Ambient.G, material.Diffuse.G, material.Specular.G),
          channel(material.Ambient.B, material.Diffuse.B, material.Specular.B)};
}

std::array<double, 3> NormalOfShadingTexel(int i, int j) {
  double x = -1 + 2.0 * i / (kShadingSide - 1), y = -1 + 2.0 * j / (kShadingSide - 1);
  const double r2 = x * x + y * y;
  if (r2 > 1) {
    const double r = std::sqrt(r2);
    x /= r, y /= r;
  }
  return {x, y, -std::sqrt(std::max(0.0, 1 - x * x - y * y))};
}

ShadingMap BakeShadingMap(const std::vector<Material>& materials,
                          const std::array<ViewLight, 4>& rig) {
  const size_t count = std::max<size_t>(materials.size(), 1);
  const size_t across = std::min<size_t>(count, kShadingTilesPerRow);
  const size_t rows = (count + kShadingTilesPerRow - 1) / kShadingTilesPerRow;
  ShadingMap map;
  map.Width = int(across * kShadingSide);
  map.Height = int(rows * kShadingSide);
  map.Texels.assign(size_t(map.Width) * size_t(map.Height) * 4, 0);
  for (size_t m = 0; m < materials.size(); ++m) {
    const size_t left = (m % kShadingTilesPerRow) * kShadingSide;
    const size_t top = (m / kShadingTilesPerRow) * kShadingSide;
    for (int j = 0; j < kShadingSide; ++j)
      for (int i = 0; i < kShadingSide; ++i) {
        const Rgb c = ShadeInView(materials[m], NormalOfShadingTexel(i, j), rig);
        uint8_t* texel =
            &map.Texels[((top + size_t(j)) * size_t(map.Width) + left + size_t(i)) * 4];
        texel[0] = c.R, texel[1] = c.G, texel[2] = c.B, texel[3] = 255;
      }
  }
  return map;
}

}  // namespace zelto
