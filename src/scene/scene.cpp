// The scene's material table.
#include "scene/scene.h"

namespace zelto {

Material MaterialOf(const SceneMaterial& material) {
  return {material.Name, material.Ambient, material.Diffuse, material.Specular, material.Shininess};
}

MaterialId AddMaterial(Scene& scene, const Material& material) {
  for (size_t id = 0; id < scene.Materials.size(); ++id)
    if (scene.Materials[id].Name == material.Name) return MaterialId(id);
  scene.Materials.push_back(material);
  return MaterialId(scene.Materials.size() - 1);
}

std::vector<MaterialId> MaterialsInUse(const Scene& scene) {
  std::vector<uint8_t> seen(scene.Materials.size(), 0);
  std::vector<MaterialId> used;
  const auto use = [&](MaterialId id) {
    if (id < seen.size() && !seen[id]) {
      seen[id] = 1;
      used.push_back(id);
    }
  };
  for (const MaterialId id : scene.Cylinders.Materials) use(id);
  for (const MaterialId id : scene.Spheres.Materials) use(id);
  for (const SceneMesh& mesh : scene.Meshes) {
    use(mesh.Material);
    for (const MaterialId id : mesh.VertexMaterials) use(id);
  }
  return used;
}

}  // namespace zelto
