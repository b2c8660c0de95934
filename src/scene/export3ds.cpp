// The program's side of the two-pass .3DS protocol.
#include "scene/export3ds.h"

#include <cerrno>
#include <cstring>

#include "base/quoting.h"
#include "base/replace_file.h"
#include "scene/lights.h"
#include "scene/placement.h"

namespace zelto {

namespace {

// Packs a colour as 0xRRGGBB, widening each part before its shift: red 255, green 128, blue 0
// gives 0xFF8000.
uint32_t LibraryColour(Rgb c) {
  return uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B;
}

// One pass of the protocol: the definitions of `defined`, the spotlights,
// every cylinder, then every sphere. While sizing, the library only adds up
// byte counts, which depend on the names and the block counts alone, so the
// vertices are not placed; the calls are otherwise the same, and a bond
// that has no length once turned is left out of both passes alike.
class LibraryPass {
 public:
  LibraryPass(const SceneExportRequest& request, WorkingCopies& work)
      : scene_(request.scene),
        templates_(request.templates),
        trivex_(request.trivex),
        work_(work),
        shadowMode_(ShadowMode(request.options)) {}

  void Run(bool sizing, const std::vector<MaterialId>& defined) {
    sizing_ = sizing;
    Define(defined);
    Spotlights();
    Cylinders();
    Spheres();
  }

 private:
  void Define(const std::vector<MaterialId>& defined) {
    if (!trivex_.WRITE3DSMATERIAL) return;
    for (const MaterialId id : defined) {
      const Material& m = scene_.Materials[id];
      trivex_.WRITE3DSMATERIAL(m.Name.c_str(), LibraryColour(m.Ambient), LibraryColour(m.Diffuse),
                               LibraryColour(m.Specular), m.Shininess);
    }
  }

  void Spotlights() {
    uint32_t number = 1;
    for (const Spotlight& light : SpotlightRig(scene_.ModelRadius)) {
      char name[32];
      FormatObjectName(name, "Spot", number++, 2);
      trivex_.WRITE3DSSPOTLIGHT(name, light.Position.data(), light.Target.data(), kSpotlightColour,
                                light.Hotspot, light.Falloff, 1);
    }
  }

  void Cylinders() {
    const SceneCylinders& cylinders = scene_.Cylinders;
    uint32_t number = 1;
    for (size_t i = 0; i < cylinders.Count(); ++i) {
      const ModelPoint first = cylinders.Firsts[i], second = cylinders.Seconds[i];
      if (sizing_ ? !HasLength(first, second)
                  : !PlaceLibraryCylinder(templates_.Cylinder.Vertices, work_.CylinderWork,
                                          scene_.Rotation, first, second, cylinders.Radii[i]))
        continue;
      char name[32];
      FormatObjectName(name, "Bond", number++, 2);
      trivex_.WRITE3DSMESH(name, templates_.Cylinder.Faces.Block(), work_.CylinderWork.Block(), 0,
                           scene_.Materials[cylinders.Materials[i]].Name.c_str(), shadowMode_);
    }
  }

  void Spheres() {
    const SceneSpheres& spheres = scene_.Spheres;
    uint32_t number = 1;
    for (size_t i = 0; i < spheres.Count(); ++i) {
      if (!sizing_ && !PlaceLibrarySphere(templates_.Sphere.Vertices, work_.SphereWork,
                                          scene_.Rotation, spheres.Centres[i], spheres.Radii[i]))
        continue;
      char name[32];
      FormatObjectName(name, "Atom", number++, 2);
      trivex_.WRITE3DSMESH(name, templates_.Sphere.Faces.Block(), work_.SphereWork.Block(), 1,
                           scene_.Materials[spheres.Materials[i]].Name.c_str(), shadowMode_);
    }
  }

  // The same test the placement makes, so both passes skip the same bonds.
  bool HasLength(ModelPoint first, ModelPoint second) const {
    const Point3f a = TurnPoint(scene_.Rotation, first);
    const Point3f b = TurnPoint(scene_.Rotation, second);
    return b[0] - a[0] != 0 || b[1] - a[1] != 0 || b[2] - a[2] != 0;
  }

  const Scene& scene_;
  const TemplateStores& templates_;
  const TrivexCalls& trivex_;
  WorkingCopies& work_;
  uint16_t shadowMode_;
  bool sizing_ = true;
};

ExportResult OpenRefused(uint16_t code, const std::string& path) {
  switch (code) {
    case TRIVEX_OPEN_NOTHING_COUNTED:
      return {ExportStatus::LibraryRefused,
              "The 3DS library refused " + QuotedName(path) + ": the scene is empty"};
    case TRIVEX_OPEN_ALREADY_OPEN:
      return {ExportStatus::LibraryRefused,
              "The 3DS library refused " + QuotedName(path) + ": it is writing another file"};
    case TRIVEX_OPEN_CANNOT_CREATE:
      return {ExportStatus::CannotCreate, "Cannot create " + QuotedName(path)};
    case TRIVEX_OPEN_TOO_LARGE:
      return {ExportStatus::SceneTooLarge,
              "The scene is too large for a 3DS file (4 GiB at most): " + QuotedName(path)};
    default:
      return {ExportStatus::LibraryRefused, "The 3DS library refused " + QuotedName(path) +
                                                " (result " + std::to_string(code) + ")"};
  }
}

}  // namespace

ExportResult Export3ds(const SceneExportRequest& request) {
  const std::string& path = request.path;
  const Scene& scene = request.scene;
  const TemplateStores& templates = request.templates;
  const TrivexCalls& trivex = request.trivex;
  if (!scene.HasMolecule()) return {ExportStatus::NoMolecule, "No molecule is loaded"};
  if (!templates.BothLoaded())
    return {ExportStatus::TemplatesMissing, "Load the sphere and the cylinder templates first"};
  if (!scene.HasObjects()) return {ExportStatus::EmptyScene, kNothingToExportText};
  if (!trivex.CanExport())
    return {ExportStatus::LibraryRefused, "The 3DS library is not available"};

  WorkingCopies work;
  if (!MakeWorkingCopies(templates, work))
    return {ExportStatus::OutOfMemory, "Not enough memory to export " + QuotedName(path)};
  request.messages.Beep();

  // The library writes a temporary beside the target; only a complete file
  // takes the target's place.
  ReplacingFile file;
  if (ExportResult created = file.Create(path, TRIVEX_MAX_PATH); !created.Ok()) return created;
  file.CloseStream();

  LibraryPass pass(request, work);
  const std::vector<MaterialId> defined =
      request.options.MaterialDefinitions ? MaterialsInUse(scene) : std::vector<MaterialId>{};
  if (const uint16_t code = trivex.OPEN3DSFILE(nullptr); code != TRIVEX_OPEN_OK)
    return OpenRefused(code, path);
  pass.Run(true, defined);

  if (const uint16_t code = trivex.OPEN3DSFILE(file.TemporaryPath().c_str());
      code != TRIVEX_OPEN_OK)
    return OpenRefused(code, path);
  if (!trivex.WRITE3DSHEADER(request.materials.CurrentMaterials, request.materials.MaterialCount)) {
    trivex.CLOSE3DSFILE();
    return {ExportStatus::LibraryRefused,
            "The 3DS library refused the header of " + QuotedName(path)};
  }
  pass.Run(false, defined);
  errno = 0;
  const bool closed = trivex.CLOSE3DSFILE() != 0;
  const int error = errno;
  if (!closed)
    return {ExportStatus::WriteFailed,
            "Cannot write " + QuotedName(path) +
                (error != 0 ? ": " + std::string(std::strerror(error)) : "")};
  return file.Commit();
}

}  // namespace zelto
