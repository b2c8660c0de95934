// Helpers for the loading tests: a load or a single reader run on a text
// or a file, fresh each time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/readers.h"
#include "support/test_files.h"
#include "view/loading.h"

namespace zelto::testing {

using zelto::test_files::CorpusPath;
using zelto::test_files::ReadFile;
using zelto::test_files::TempFile;

// Everything one load needs, fresh.
struct LoadRun {
  Model model;
  TypeTable types;
  ViewState view;
  InputScanner input;
  CollectingMessages messages;
  LoadReport report;  // of the last LoadFile or LoadText
  bool ok = false;

  bool LoadFile(const std::string& path, int code) {
    PrepareLoad(model, view);
    report = LoadMolecule(model, types, view, input, messages, code, path);
    ok = report.Ok();
    return ok;
  }
  bool LoadText(std::string_view text, int code) {
    TempFile file(text);
    return LoadFile(file.Path(), code);
  }
  // Only the reader, without perception and centring.
  bool ReadText(std::string_view text, int code) {
    TempFile file(text);
    ResetModel(model);
    EXPECT_TRUE(OpenInput(input, file.Path()));
    ok = RunReader(code, input, model, types, messages);
    CloseInput(input);
    return ok;
  }

  std::vector<const Atom*> Atoms() const {
    std::vector<const Atom*> out;
    if (model.CurrentMolecule) {
      for (const Atom& a : model.CurrentMolecule->AtomList) out.push_back(&a);
    }
    return out;
  }
  const Atom& AtomAt(size_t i) const { return model.CurrentMolecule->AtomList.at(i); }
  std::string TypeOf(size_t i) const {
    const TypeName& n = types.Names[AtomAt(i).TypeIndex];
    return std::string(n.data(), 4);
  }
  int ElementOf(size_t i) const { return ElementOfAtom(types, AtomAt(i)); }
  size_t IndexOf(const Atom* a) const {
    const auto& atoms = model.CurrentMolecule->AtomList;
    for (size_t i = 0; i < atoms.size(); ++i) {
      if (&atoms[i] == a) return i;
    }
    return SIZE_MAX;
  }
};

}  // namespace zelto::testing
