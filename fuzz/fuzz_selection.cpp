// Fuzzes the selection language: any text either parses, and then runs over
// a molecule of every residue kind giving one flag of 0 or 1 per atom, or
// is refused with a column inside the text (or just past its end).
#include <cstdint>
#include <string>

#include "model/formats.h"
#include "model/selection.h"
#include "view/loading.h"

namespace {

struct Fixture {
  zelto::Model model;
  zelto::TypeTable types;
};

const Fixture& Molecule() {
  static const Fixture* fixture = [] {
    auto* f = new Fixture;
    zelto::ViewState view;
    zelto::InputScanner input;
    zelto::CollectingMessages messages;
    zelto::PrepareLoad(f->model, view);
    if (!zelto::LoadMolecule(f->model, f->types, view, input, messages, zelto::FormatPdb,
                             ZELTO_SOURCE_ROOT "/tests/data/schemes/mixed.pdb")
             .Ok())
      __builtin_trap();
    return f;
  }();
  return *fixture;
}

size_t Characters(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const zelto::ParsedSelection parsed = zelto::ParseSelection(text);
  if (!parsed.Ok()) {
    const size_t column = parsed.Error->Column;
    if (column < 1 || column > Characters(text) + 1 || parsed.Error->Message.empty())
      __builtin_trap();
    return 0;
  }
  const Fixture& fixture = Molecule();
  const std::vector<uint8_t> flags = zelto::SelectAtoms(fixture.model, fixture.types, parsed.Value);
  if (flags.size() != size_t(fixture.model.AtomCount)) __builtin_trap();
  for (const uint8_t flag : flags)
    if (flag > 1) __builtin_trap();
  const zelto::AtomFilter filter = zelto::FilterAtoms(fixture.model, fixture.types, text, true);
  if (filter.Ok() == (zelto::CountSelected(filter.Shown) == 0)) __builtin_trap();
  return 0;
}
