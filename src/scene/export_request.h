// One scene export as every writer takes it: the target path, the described
// scene (describe.h), and what the writers need besides it, by reference.
// The scene and everything in the request are read, never changed: a
// writer cannot alter the molecule or the user's choices.
#pragma once

#include <cstdint>
#include <string>

#include "model/messages.h"
#include "scene/options.h"
#include "scene/scene.h"
#include "scene/templates.h"
#include "scene/trivex_calls.h"

namespace zelto {

// The material and viewport block from the last "Load &Material/View data":
// owned by the library, null and 0 until one was loaded.
struct MaterialBlock {
  const MaterialTable* CurrentMaterials = nullptr;
  int32_t MaterialCount = 0;
};

struct SceneExportRequest {
  std::string path;
  const Scene& scene;
  const TemplateStores& templates;
  // The outputs' own options: shadows and material definitions (.3ds), the
  // glTF layout and scale, the print's sizing.
  const SceneOptions& options;
  const MaterialBlock& materials;
  const TrivexCalls& trivex;
  MessageSink& messages;
};

}  // namespace zelto
