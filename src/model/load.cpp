// The load sequence: open, read, close, perceive, list the residues.
#include "model/load.h"

#include <cerrno>
#include <new>

#include "model/perceive.h"

namespace zelto {

// Loads a structure file in a fixed order of open, read, close and perceive, noting the outcome of
// each step in a LoadReport. LoadModel leaves the parsing to RunReader, which finds the format's
// row and calls its reader.
bool RunReader(int code, InputScanner& input, Model& model, TypeTable& types, MessageSink& messages,
               LoadReport& report) {
  const InputFormat* format = FindInputFormat(code);
  return format && format->Read(input, model, types, messages, report);
}

bool RunReader(int code, InputScanner& input, Model& model, TypeTable& types,
               MessageSink& messages) {
  // Warnings noted in this local report are dropped on return.
  LoadReport report;
  return RunReader(code, input, model, types, messages, report);
}

LoadReport LoadModel(Model& model, TypeTable& types, InputScanner& input, MessageSink& messages,
                     int code, const std::string& fileName) {
  LoadReport report;
  report.Path = fileName;
  report.FormatCode = code;
  if (!OpenInput(input, fileName)) {
    report.Status = LoadStatus::CannotOpen;
    report.IoError = input.LastIoError;
    if (input.LastIoError == ENOMEM) messages.DebugMessage(kNoMemoryText);
    return report;
  }
  const bool read = RunReader(code, input, model, types, messages, report) && VerifyRest(input);
  CloseInput(input);
  // A reader that refused its only atoms leaves a molecule record without
  // atoms; that is the state without a molecule.
  if (model.CurrentMolecule && model.CurrentMolecule->AtomList.empty()) ResetModel(model);
  if (!read) {
    report.Status = FindInputFormat(code) ? LoadStatus::ReadFailed : LoadStatus::UnknownFormat;
    report.IoError = input.LastIoError;
  } else if (model.CurrentMolecule && int64_t{model.BondCount} < int64_t{model.AtomCount} - 1) {
    PerceiveBonds(model, types, messages);
    report.BondsPerceived = true;
  }
  try {
    BuildResidues(model);
  } catch (const std::bad_alloc&) {
    // Without its residue table the molecule still shows; only its
    // secondary structure is lost.
    std::vector<Residue>().swap(model.Residues);
  }
  report.Atoms = model.AtomCount;
  report.Bonds = model.BondCount;
  return report;
}

}  // namespace zelto
