// lib3mf 1.8 through its C interface: a model in millimetres, one mesh
// object, one base material group with a material per colour index in use,
// a material on every triangle and on the object, one build item.
#include "print/threemf_writer.h"

#include <Model/COM/NMR_DLLInterfaces.h>

#include <map>
#include <vector>

#include "scene/display.h"
#include "scene/preview.h"
#include "scene/replace_file.h"

namespace zelto {

namespace {

using namespace NMR;

// Releases a lib3mf instance at the end of its scope.
struct Held {
  PLib3MFBase* Instance = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (Instance) lib3mf_release(Instance);
  }
};

std::string MaterialName(uint16_t colour) {
  if (colour < 16) return AtomMaterial(colour);
  if (colour < kMaterialCount) return MaterialNames[colour];
  return "Colour " + std::to_string(colour);
}

// Why the last call on `instance` failed, as lib3mf says it.
std::string LibraryError(PLib3MFBase* instance) {
  DWORD code = 0;
  LPCSTR message = nullptr;
  if (instance && lib3mf_getlasterror(instance, &code, &message) == LIB3MF_OK && message)
    return message;
  return "lib3mf error";
}

}  // namespace

ExportResult Write3mf(const std::string& path, const SolidMesh& mesh) {
  if (mesh.Vertices.size() > UINT32_MAX || mesh.Triangles.size() > UINT32_MAX)
    return {ExportStatus::SceneTooLarge, "The solid is too large for 3MF"};
  auto failed = [&](PLib3MFBase* instance) -> ExportResult {
    return {ExportStatus::WriteFailed, "Cannot write \"" + path + "\": " + LibraryError(instance)};
  };

  Held model, object, group, handler, defaults, item, writer;
  if (lib3mf_createmodel(&model.Instance) != LIB3MF_OK)
    return {ExportStatus::OutOfMemory, "Cannot write \"" + path + "\": lib3mf cannot start"};
  if (lib3mf_model_setunit(model.Instance, MODELUNIT_MILLIMETER) != LIB3MF_OK)
    return failed(model.Instance);
  if (lib3mf_model_addmeshobject(model.Instance, &object.Instance) != LIB3MF_OK)
    return failed(model.Instance);
  lib3mf_object_setnameutf8(object.Instance, "Molecule");

  std::vector<MODELMESHVERTEX> vertices(mesh.Vertices.size());
  for (size_t i = 0; i < mesh.Vertices.size(); ++i)
    for (int a = 0; a < 3; ++a) vertices[i].m_fPosition[a] = mesh.Vertices[i][a];
  std::vector<MODELMESHTRIANGLE> triangles(mesh.Triangles.size());
  for (size_t i = 0; i < mesh.Triangles.size(); ++i)
    for (int a = 0; a < 3; ++a) triangles[i].m_nIndices[a] = mesh.Triangles[i][a];
  if (lib3mf_meshobject_setgeometry(object.Instance, vertices.data(),
                                    static_cast<DWORD>(vertices.size()), triangles.data(),
                                    static_cast<DWORD>(triangles.size())) != LIB3MF_OK)
    return failed(object.Instance);
  vertices = {};
  triangles = {};

  // One material per colour index in use, in the order of first use.
  if (lib3mf_model_addbasematerialgroup(model.Instance, &group.Instance) != LIB3MF_OK)
    return failed(model.Instance);
  DWORD groupId = 0;
  lib3mf_basematerial_getresourceid(group.Instance, &groupId);
  std::map<uint16_t, DWORD> materialOf;
  const bool coloured = mesh.TriangleColours.size() == mesh.Triangles.size();
  auto materialFor = [&](uint16_t colour) -> DWORD {
    auto [at, fresh] = materialOf.try_emplace(colour, 0);
    if (fresh) {
      const Rgb rgb = coloured ? PreviewColour(colour) : Rgb{};
      DWORD index = 0;
      lib3mf_basematerial_addmaterialutf8(group.Instance, MaterialName(colour).c_str(), rgb.R,
                                          rgb.G, rgb.B, &index);
      at->second = index;
    }
    return at->second;
  };
  std::vector<ModelResourceID> groups(mesh.Triangles.size(), groupId);
  std::vector<DWORD> indices(mesh.Triangles.size());
  for (size_t i = 0; i < mesh.Triangles.size(); ++i)
    indices[i] = materialFor(coloured ? mesh.TriangleColours[i] : 0);
  if (lib3mf_meshobject_createpropertyhandler(object.Instance, &handler.Instance) != LIB3MF_OK ||
      lib3mf_propertyhandler_setbasematerialarray(handler.Instance, groups.data(),
                                                  indices.data()) != LIB3MF_OK)
    return failed(object.Instance);
  if (lib3mf_object_createdefaultpropertyhandler(object.Instance, &defaults.Instance) !=
          LIB3MF_OK ||
      lib3mf_defaultpropertyhandler_setbasematerial(defaults.Instance, groupId,
                                                    indices.empty() ? 0 : indices[0]) != LIB3MF_OK)
    return failed(object.Instance);
  groups = {};
  indices = {};

  if (lib3mf_model_addbuilditem(model.Instance, object.Instance, nullptr, &item.Instance) !=
      LIB3MF_OK)
    return failed(model.Instance);
  if (lib3mf_model_querywriter(model.Instance, "3mf", &writer.Instance) != LIB3MF_OK)
    return failed(model.Instance);

  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;
  if (!file.CloseStream()) return {ExportStatus::WriteFailed, "Cannot write \"" + path + "\""};
  if (lib3mf_writer_writetofileutf8(writer.Instance, file.TemporaryPath().c_str()) != LIB3MF_OK) {
    ExportResult result = failed(writer.Instance);
    file.Abandon();
    return result;
  }
  return file.Commit();
}

}  // namespace zelto
