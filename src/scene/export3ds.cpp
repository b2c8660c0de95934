// The program's side of the two-pass .3DS protocol.
#include "scene/export3ds.h"

#include "base/quoting.h"
#include "base/replace_file.h"
#include "scene/display.h"
#include "scene/lights.h"
#include "scene/materials.h"

namespace zelto {

namespace {

// Hands each emitted item to WRITE3DSMESH. While sizing, the library only
// adds up byte counts, which depend on the names and the block counts alone,
// so the vertices are not placed; the calls are otherwise the same.
class LibrarySink : public SceneSink {
 public:
  LibrarySink(const TrivexCalls& trivex, const TemplateStores& templates, WorkingCopies& work,
              const SceneOptions& options, const ViewState& view, ObjectCounters& counters)
      : trivex_(trivex),
        templates_(templates),
        work_(work),
        rotation_(view.Rotation),
        counters_(counters),
        options_(options),
        shadowMode_(ShadowMode(options)) {}

  bool Sizing = true;

  void Sphere(ModelPoint centre, uint16_t radius, uint16_t colour) override {
    if (!Sizing && !PlaceLibrarySphere(templates_.Sphere.Vertices, work_.SphereWork, rotation_,
                                       centre, radius))
      return;
    char name[32];
    FormatObjectName(name, "Atom", counters_.SphereNumber, 2);
    trivex_.WRITE3DSMESH(name, templates_.Sphere.Faces.Block(), work_.SphereWork.Block(), 1,
                         AtomMaterial(colour), shadowMode_);
    ++counters_.SphereNumber;
  }

  void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, uint16_t firstColour,
                uint16_t) override {
    if (Sizing ? !HasLength(first, second)
               : !PlaceLibraryCylinder(templates_.Cylinder.Vertices, work_.CylinderWork, rotation_,
                                       first, second, radius))
      return;
    char name[32];
    FormatObjectName(name, "Bond", counters_.CylinderNumber, 2);
    trivex_.WRITE3DSMESH(name, templates_.Cylinder.Faces.Block(), work_.CylinderWork.Block(), 0,
                         CylinderSceneMaterial(options_, firstColour).Name, shadowMode_);
    ++counters_.CylinderNumber;
  }

 private:
  // The same test the placement makes, so both passes skip the same bonds.
  bool HasLength(ModelPoint first, ModelPoint second) const {
    const Point3f a = TurnPoint(rotation_, first);
    const Point3f b = TurnPoint(rotation_, second);
    return b[0] - a[0] != 0 || b[1] - a[1] != 0 || b[2] - a[2] != 0;
  }

  const TrivexCalls& trivex_;
  const TemplateStores& templates_;
  WorkingCopies& work_;
  const Matrix3& rotation_;
  ObjectCounters& counters_;
  const SceneOptions& options_;
  uint16_t shadowMode_;
};

uint32_t LibraryColour(Rgb c) {
  return uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B;
}

// The definitions come before every object, in both passes alike.
void DefineMaterials(const std::vector<const SceneMaterial*>& used, const TrivexCalls& trivex) {
  if (!trivex.WRITE3DSMATERIAL) return;
  for (const SceneMaterial* m : used)
    trivex.WRITE3DSMATERIAL(m->Name, LibraryColour(m->Ambient), LibraryColour(m->Diffuse),
                            LibraryColour(m->Specular), m->Shininess);
}

void EmitScene(int64_t modelRadius, const Model& model, const SceneOptions& options,
               const OutputSwitches& switches, ObjectCounters& counters, const TrivexCalls& trivex,
               const std::vector<const SceneMaterial*>& definitions, LibrarySink& sink) {
  DefineMaterials(definitions, trivex);
  EmitSpotlights(modelRadius, switches, counters, nullptr, &trivex);
  const SceneSinks sinks{nullptr, &sink, nullptr};
  EmitBonds(model, options, switches, sinks);
  EmitAtoms(model, options, switches, sinks);
}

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
  const Model& model = request.model;
  const TemplateStores& templates = request.templates;
  const SceneOptions& options = request.options;
  const ViewState& view = request.view;
  const MaterialBlock& materials = request.materials;
  OutputSwitches& switches = request.switches;
  ObjectCounters& counters = request.counters;
  const TrivexCalls& trivex = request.trivex;
  if (!model.CurrentMolecule) return {ExportStatus::NoMolecule, "No molecule is loaded"};
  switches.AllOff();
  if (!templates.BothLoaded())
    return {ExportStatus::TemplatesMissing, "Load the sphere and the cylinder templates first"};
  if (!SceneHasObjects(model, options)) return {ExportStatus::EmptyScene, kNothingToExportText};
  if (!trivex.CanExport())
    return {ExportStatus::LibraryRefused, "The 3DS library is not available"};

  WorkingCopies work;
  const bool copied = MakeWorkingCopies(templates, work);
  counters.Restart();
  if (!copied)
    return {ExportStatus::OutOfMemory, "Not enough memory to export " + QuotedName(path)};
  switches.Sink3ds = true;
  request.messages.Beep();

  // The library writes a temporary beside the target; only a complete file
  // takes the target's place.
  ReplacingFile file;
  if (ExportResult created = file.Create(path, TRIVEX_MAX_PATH); !created.Ok()) return created;
  file.CloseStream();

  LibrarySink sink(trivex, templates, work, options, view, counters);
  const std::vector<const SceneMaterial*> definitions = options.MaterialDefinitions
                                                            ? MaterialsOfScene(model, options)
                                                            : std::vector<const SceneMaterial*>{};
  if (const uint16_t code = trivex.OPEN3DSFILE(nullptr); code != TRIVEX_OPEN_OK)
    return OpenRefused(code, path);
  EmitScene(view.ModelRadius, model, options, switches, counters, trivex, definitions, sink);

  if (const uint16_t code = trivex.OPEN3DSFILE(file.TemporaryPath().c_str());
      code != TRIVEX_OPEN_OK)
    return OpenRefused(code, path);
  counters.Restart();
  if (!trivex.WRITE3DSHEADER(materials.CurrentMaterials, materials.MaterialCount)) {
    trivex.CLOSE3DSFILE();
    return {ExportStatus::LibraryRefused,
            "The 3DS library refused the header of " + QuotedName(path)};
  }
  sink.Sizing = false;
  EmitScene(view.ModelRadius, model, options, switches, counters, trivex, definitions, sink);
  const bool closed = trivex.CLOSE3DSFILE() != 0;
  ReleaseWorkingCopies(work);
  if (!closed) return {ExportStatus::WriteFailed, "Cannot write " + QuotedName(path)};
  return file.Commit();
}

}  // namespace zelto
