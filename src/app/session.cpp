// The steps of a session, shared by the window's commands and the converter.
#include "app/session.h"

#include <algorithm>

#include "base/quoting.h"
#include "scene/describe.h"
#include "view/loading.h"

namespace zelto {

Session::~Session() {
  ReleaseTemplate(templates.Sphere);
  ReleaseTemplate(templates.Cylinder);
}

LoadReport Session::Open(const std::string& path, int code, MessageSink& messages) {
  PrepareLoad(model, view);
  const LoadReport loaded = LoadMolecule(model, types, view, input, messages, code, path);
  if (loaded.Ok()) view.ChangeFlags |= AllChangedAfterLoad;
  return loaded;
}

MaterialLoad Session::LoadMaterials(const TrivexCalls& trivex, const std::string& path) {
  int32_t count = 0;
  const MaterialTable* table =
      trivex.LOADMATERIAL ? trivex.LOADMATERIAL(path.c_str(), &count) : nullptr;
  materials.CurrentMaterials = table;
  // The count only means something together with a table.
  materials.MaterialCount = table ? count : 0;
  MaterialLoad load;
  load.Ok = table != nullptr;
  load.Count = materials.MaterialCount;
  if (load.Count > 0) load.Found = FindMaterialChunks(path);
  return load;
}

Style Session::StyleOf(DisplayMode mode, const SceneOptions& options) const {
  return StyleOfView(mode, options, view);
}

void Session::Restyle(ViewWindow& window) {
  view.ChangeFlags |= StyleChanged;
  RefreshView(view, model, window);
}

void Session::Turn(ViewWindow& window, ScrollBar bar, ScrollCode code, double thumb) {
  TurnFromScroll(view, model, window, bar, code, thumb);
}

void Session::Resize(ViewWindow& window, int width, int height) {
  SetViewSize(view, uint16_t(std::clamp(width, 0, 65535)), uint16_t(std::clamp(height, 0, 65535)));
  RefreshView(view, model, window);
}

SceneSave Session::Write(const OutputFormat& format, const std::string& path, const Style& style,
                         const SceneOptions& options, const TrivexCalls& trivex,
                         MessageSink& messages) const {
  // The scene of the style, as the format's row says it follows the mode
  // and the turn.
  const Scene scene = Describe(model, types,
                               StyleForOutput(style, {format.Supports.Turn, format.Supports.Mode,
                                                      format.Supports.ClassicElementMaterials}));
  SceneSave save;
  save.Result = scene.Problem.empty()
                    ? format.Write({path, scene, templates, options, materials, trivex, messages})
                    : ExportResult(ExportStatus::Refused, scene.Problem);
  save.Shown = CountShown(scene);
  if (save.Result.Ok()) {
    save.Files = FilesWritten(format, path, options.OneFile);
    save.Notes = scene.Notes;
  }
  return save;
}

void Session::Paint(const Style& style, Canvas& canvas, PreviewStyle preview) const {
  DrawPreview(Describe(model, types, style), view, canvas, preview);
}

std::string WriteFailureText(const std::string& path, const ExportResult& result) {
  if (result.Ok()) return {};
  // Without a molecule there is nothing to write, and nothing was touched.
  if (result.Status == ExportStatus::NoMolecule) return result.Message;
  std::string text = result.Message.empty() ? "The file could not be written." : result.Message;
  // A scene with nothing in it is no fault of the file, which was not
  // touched, and neither is a refusal: the reason is all there is to say.
  if (result.Status != ExportStatus::EmptyScene && result.Status != ExportStatus::Refused &&
      text.find(BareName(path)) == std::string::npos)
    text += "\nFile: " + BareName(path);
  return text;
}

}  // namespace zelto
