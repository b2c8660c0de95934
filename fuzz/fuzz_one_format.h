// One load of fuzzer input with one format's reader, from a fresh model,
// and the checks every load must pass: the model is consistent with its
// counts and the report with the model.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "model/formats.h"
#include "view/loading.h"

namespace zelto::fuzz {

inline void LoadAndCheck(const std::string& path, int code, const PartChoice& choice) {
  Model model;
  model.Choice = choice;
  TypeTable types;
  ViewState view;
  InputScanner scanner;
  CollectingMessages messages;
  PrepareLoad(model, view);
  const LoadReport report = LoadMolecule(model, types, view, scanner, messages, code, path);
  if (model.CurrentMolecule) {
    if (model.CurrentMolecule->AtomList.size() != static_cast<size_t>(model.AtomCount) ||
        model.CurrentMolecule->BondList.size() != model.BondCount)
      __builtin_trap();
    for (const Bond& bond : model.CurrentMolecule->BondList)
      if (!bond.First || !bond.Second || bond.First == bond.Second) __builtin_trap();
  }
  if (report.Atoms != model.AtomCount || report.Bonds != model.BondCount) __builtin_trap();
  if (!report.Ok() && report.Status == LoadStatus::Loaded) __builtin_trap();
}

}  // namespace zelto::fuzz
