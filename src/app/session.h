// One molecule as both programs work on it, and the steps they share: read
// a file, choose how it is shown, turn it, write an output, draw the
// preview. The window's commands wrap these steps in their dialogs and
// boxes; the converter calls them directly. Nothing here asks the user
// anything or shows anything: what a step found is in what it returns and
// in the messages it is given.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/output_formats.h"
#include "base/export_result.h"
#include "model/elements.h"
#include "model/load_report.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/scan.h"
#include "scene/export_request.h"
#include "scene/material_chunks.h"
#include "scene/options.h"
#include "scene/preview.h"
#include "scene/scene.h"
#include "scene/style.h"
#include "scene/templates.h"
#include "scene/trivex_calls.h"
#include "view/view.h"

namespace zelto {

// What a "Load Material/View data" found: the library's count of
// materials (0 when it read none) and the chunks of the file it copies.
struct MaterialLoad {
  bool Ok = false;
  int32_t Count = 0;
  MaterialChunks Found;  // looked for only when the library read materials
};

// A written output: how the writer ended, what the scene showed and every
// file written (the output, then its side files).
struct SceneSave {
  ExportResult Result;
  ShownCounts Shown;
  std::vector<std::string> Files;
  // What the user should know of the colours (the scheme's notes).
  std::vector<std::string> Notes;
};

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Reads `path` with the reader of format `code` (model.Choice picks the
  // part), replacing the molecule: the view starts unturned, and a molecule
  // read is centred and fitted to it.
  LoadReport Open(const std::string& path, int code, MessageSink& messages);
  // The library's material and viewport block of a .3ds file, kept for the
  // .3ds writer (none when it reads nothing).
  MaterialLoad LoadMaterials(const TrivexCalls& trivex, const std::string& path);

  // How the molecule is shown: in `mode` with `options`, turned as the view
  // is.
  Style StyleOf(DisplayMode mode, const SceneOptions& options) const;
  // The way the molecule is shown changed: the view is brought up to date
  // and the window redrawn.
  void Restyle(ViewWindow& window);
  // One step of a scroll bar (or its thumb moved to `thumb`): the molecule
  // turns with it.
  void Turn(ViewWindow& window, ScrollBar bar, ScrollCode code, double thumb = 0);
  // The window's drawing area is `width` by `height` pixels.
  void Resize(ViewWindow& window, int width, int height);

  // Writes the output of `format` at `path`: the molecule described in
  // `style`, as the row says it follows the display mode and the turn (the
  // .asc follows neither), with the outputs' own `options`. A style whose
  // selection leaves no atom (or does not parse) writes nothing: the result
  // is refused with the selection's words, and no file is touched.
  SceneSave Write(const OutputFormat& format, const std::string& path, const Style& style,
                  const SceneOptions& options, const TrivexCalls& trivex,
                  MessageSink& messages) const;
  // The preview of the molecule in `style` on the canvas, as the view
  // projects it.
  void Paint(const Style& style, Canvas& canvas, PreviewStyle preview) const;

  Model model;
  TypeTable types;
  ViewState view;
  InputScanner input;
  TemplateStores templates;
  MaterialBlock materials;  // from the last LoadMaterials
};

// What a failed write says to the user: the writer's reason and, where the
// file is at fault and the reason does not name it, "File: NAME". Empty
// for a write that succeeded or had no molecule.
std::string WriteFailureText(const std::string& path, const ExportResult& result);

// The scroll bars of a session without a window: two positions, starting
// in the middle, that turn the molecule and draw nothing.
class ScrollBars : public ViewWindow {
 public:
  double ScrollPosition(ScrollBar bar) const override { return positions_[size_t(bar)]; }
  void SetScrollPosition(ScrollBar bar, double position) override {
    positions_[size_t(bar)] = position;
  }
  void SetWaitCursor(bool) override {}
  void InvalidateAll() override {}

 private:
  std::array<double, 2> positions_{kScrollStart, kScrollStart};
};

}  // namespace zelto
