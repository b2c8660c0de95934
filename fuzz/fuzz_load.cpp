// Fuzzes loading a molecule file with every format's reader in turn: the
// reader, bond perception, centring and the secondary structure (the
// file's and the computed one), from a fresh model each time. The
// readers come from the format rows, so a new format is fuzzed as soon as
// it has its row.
#include <cstdint>

#include "fuzz_input_file.h"
#include "model/formats.h"
#include "model/secondary_structure.h"
#include "view/loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelto::fuzz::InputFile input(data, size);
  for (const zelto::InputFormat& format : zelto::InputFormats()) {
    zelto::Model model;
    zelto::TypeTable types;
    zelto::ViewState view;
    zelto::InputScanner scanner;
    zelto::CollectingMessages messages;
    zelto::PrepareLoad(model, view);
    const zelto::LoadReport report =
        zelto::LoadMolecule(model, types, view, scanner, messages, format.Code, input.Path());
    // Whatever loaded must be consistent, and so must the report.
    if (model.CurrentMolecule) {
      if (model.CurrentMolecule->AtomList.size() != static_cast<size_t>(model.AtomCount) ||
          model.CurrentMolecule->BondList.size() != model.BondCount)
        __builtin_trap();
    }
    if (report.Atoms != model.AtomCount || report.Bonds != model.BondCount) __builtin_trap();
    for (const zelto::StructureSource source :
         {zelto::StructureSource::File, zelto::StructureSource::Compute})
      if (zelto::AssignSecondaryStructure(model, source).Kinds.size() != model.Residues.size())
        __builtin_trap();
  }
  return 0;
}
