// Fuzzes loading a molecule file of one format (ZELTO_FORMAT): the reader,
// bond perception and centring, from a fresh model each time.
#include <cstdint>

#include "fuzz_input_file.h"
#include "model/load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelto::fuzz::InputFile input(data, size);
  zelto::Model model;
  zelto::TypeTable types;
  zelto::ViewState view;
  zelto::InputScanner scanner;
  zelto::CollectingMessages messages;
  zelto::PrepareLoad(model, view);
  zelto::LoadMolecule(model, types, view, scanner, messages, ZELTO_FORMAT, input.Path());
  // Whatever loaded must be consistent.
  if (model.CurrentMolecule) {
    if (model.CurrentMolecule->AtomList.size() != static_cast<size_t>(model.AtomCount) ||
        model.CurrentMolecule->BondList.size() != model.BondCount)
      __builtin_trap();
  }
  return 0;
}
