// Loads a molecule and writes it in both scene formats with the bundled
// templates, so the emission and both writers meet whatever strange
// molecules the readers produce. The first byte picks the format and the
// display mode (export_seed.h); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "export_seed.h"
#include "fuzz_input_file.h"
#include "model/formats.h"
#include "scene/asc_writer.h"
#include "scene/describe.h"
#include "scene/export3ds.h"
#include "scene/trivex_direct.h"
#include "view/loading.h"

namespace {

const zelto::TemplateStores& BundledTemplates() {
  static const zelto::TemplateStores stores = [] {
    zelto::TemplateStores s;
    zelto::CollectingMessages messages;
    const std::string dir = ZELTO_SOURCE_ROOT "/data/templates/";
    if (!zelto::LoadTemplate(s.Sphere, zelto::TemplateShape::Sphere, dir + "sphere-42.asc",
                             messages)
             .Ok() ||
        !zelto::LoadTemplate(s.Cylinder, zelto::TemplateShape::Cylinder, dir + "cylinder-8.asc",
                             messages)
             .Ok())
      __builtin_trap();
    return s;
  }();
  return stores;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const zelto::fuzz::ExportChoice choice = zelto::fuzz::ExportChoiceOfByte(data[0]);
  zelto::fuzz::InputFile input(data + 1, size - 1);

  zelto::Model model;
  zelto::TypeTable types;
  zelto::ViewState view;
  zelto::InputScanner scanner;
  zelto::CollectingMessages messages;
  zelto::PrepareLoad(model, view);
  zelto::LoadMolecule(model, types, view, scanner, messages, choice.FormatCode, input.Path());
  if (!model.CurrentMolecule) return 0;

  zelto::SceneOptions options;
  options.HideUnbonded = choice.HideUnbonded;
  const zelto::Style style =
      zelto::StyleOfView(static_cast<zelto::DisplayMode>(choice.Mode), options, view);
  const zelto::Scene own =
      zelto::Describe(model, types, zelto::StyleForOutput(style, {false, false}));
  const zelto::Scene turned = zelto::Describe(model, types, style);

  const std::string out = input.Path() + "-scene";
  const zelto::MaterialBlock materials;
  const zelto::TrivexCalls trivex = zelto::DirectTrivexCalls();
  zelto::ExportAsc({out + ".asc", own, BundledTemplates(), options, materials, trivex, messages});
  zelto::Export3ds(
      {out + ".3ds", turned, BundledTemplates(), options, materials, trivex, messages});
  unlink((out + ".asc").c_str());
  unlink((out + ".3ds").c_str());
  return 0;
}
