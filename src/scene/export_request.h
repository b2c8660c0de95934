// One scene export as every writer takes it: the target path and the
// program state the scene is made of, by reference. The application fills
// one from its state; a writer reads what it needs (the .ASC writer applies
// its fixed radii to the model, the .3DS writer uses the library calls and
// the material block).
#pragma once

#include <cstdint>
#include <string>

#include "model/elements.h"
#include "model/messages.h"
#include "model/model.h"
#include "scene/display.h"
#include "scene/emit.h"
#include "scene/options.h"
#include "scene/templates.h"
#include "scene/trivex_calls.h"
#include "view/view.h"

namespace zelto {

// The material and viewport block from the last "Load &Material/View data":
// owned by the library, null and 0 until one was loaded.
struct MaterialBlock {
  const MaterialTable* CurrentMaterials = nullptr;
  int32_t MaterialCount = 0;
};

struct SceneExportRequest {
  std::string path;
  Model& model;
  DisplayState& display;
  const TemplateStores& templates;
  const SceneOptions& options;
  const ViewState& view;  // the turn the preview shows
  const MaterialBlock& materials;
  OutputSwitches& switches;
  ObjectCounters& counters;
  const TrivexCalls& trivex;
  MessageSink& messages;
  // For the element symbols in the object names of the glTF and OBJ scenes;
  // without it the names carry numbers only.
  const TypeTable* types = nullptr;
};

}  // namespace zelto
