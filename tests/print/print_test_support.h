// Helpers for the printable-solid tests: corpus molecules in a display
// mode, small hand-made molecules, and what admesh says of an STL file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "model/messages.h"
#include "model/model.h"
#include "model/scan.h"
#include "print/solid.h"
#include "scene/describe.h"
#include "support/programs.h"
#include "support/test_files.h"
#include "view/loading.h"
#include "view/view.h"

namespace zelto::test {

using zelto::test_files::CommandOutput;
using zelto::test_files::kCorpus;
using zelto::test_files::ReadFile;
using zelto::test_files::RunCommand;
using zelto::test_files::TempDir;

// A molecule as the window shows it after a load and a display mode.
struct ShownMolecule {
  Model model;
  TypeTable types;
  ViewState view;
  SceneOptions scene;
  DisplayMode mode = DisplayNone;
  CollectingMessages messages;

  bool Load(const std::string& corpusPath, int format, int mode) {
    InputScanner input;
    PrepareLoad(model, view);
    if (!LoadMolecule(model, types, view, input, messages, format, kCorpus + "/" + corpusPath).Ok())
      return false;
    if (!model.CurrentMolecule) return false;
    this->mode = DisplayMode(mode);
    return true;
  }

  // `type` is a four-character type name such as " C  ".
  Atom& AddAtom(const char* type, double x, double y, double z) {
    Atom* atom = NewAtom(model, messages);
    EXPECT_NE(atom, nullptr);
    atom->X = static_cast<int32_t>(x * kUnitsPerAngstrom);
    atom->Y = static_cast<int32_t>(y * kUnitsPerAngstrom);
    atom->Z = static_cast<int32_t>(z * kUnitsPerAngstrom);
    atom->TypeIndex =
        TypeIndexOf(types, TypeName{type[0], type[1], type[2], type[3]}, kTypeLimit).value_or(0);
    atom->Number = static_cast<uint32_t>(model.AtomCount + 1);
    FinishAtom(model, types, *atom);
    return *atom;
  }
  void Join(Atom& first, Atom& second) {
    EXPECT_NE(AddBond(model, first, second, OrderSingle, messages), nullptr);
  }
  Atom& AtomAt(size_t index) { return model.CurrentMolecule->AtomList.at(index); }
  void Show(int mode) {
    if (view.Rotation[0][0] == 0) ResetView(view);
    this->mode = DisplayMode(mode);
  }

  // The scene of the shown mode and the scene options, turned as the view is.
  Scene Described() const { return Describe(model, types, StyleOfView(mode, scene, view)); }

  // The material of an atom in that scene: the colour of its triangles.
  MaterialId ColourOf(const Atom& atom) const { return Described().AtomMaterials.at(atom.Index); }

  SolidResult Build(const PrintOptions& print, SolidMesh& mesh, bool colours = false) const {
    return BuildSolid(Described(), print, colours, mesh);
  }
};

// The figures admesh prints for an STL file, by their labels ("Number of
// parts", "Facets removed", "Backwards edges", ...), and the volume.
struct AdmeshReport {
  std::map<std::string, double> Figures;
  std::string Text;
  double Figure(const std::string& label) const {
    auto found = Figures.find(label);
    return found == Figures.end() ? -1 : found->second;
  }
};

inline AdmeshReport RunAdmesh(const std::string& stl) {
  AdmeshReport report;
  const CommandOutput run = RunCommand("admesh '" + stl + "' 2>&1");
  report.Text = run.Text;
  // Lines such as "Number of parts       :     1        Volume   :  4.19" and
  // "Degenerate facets    :     0".
  static const std::regex figure(R"(([A-Za-z][A-Za-z ]*[A-Za-z])\s*:\s*(-?[0-9.eE+-]+))");
  for (auto it = std::sregex_iterator(run.Text.begin(), run.Text.end(), figure);
       it != std::sregex_iterator(); ++it)
    report.Figures[(*it)[1].str()] = std::stod((*it)[2].str());
  return report;
}

// What a printable shell must show: one part, nothing removed, added or
// fixed, no edge without its partner, a positive volume.
inline void ExpectClosedShell(const AdmeshReport& report) {
  EXPECT_EQ(report.Figure("Number of parts"), 1) << report.Text;
  for (const char* label : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                            "Facets reversed", "Backwards edges"})
    EXPECT_EQ(report.Figure(label), 0) << label << "\n" << report.Text;
  EXPECT_GT(report.Figure("Volume"), 0) << report.Text;
}

}  // namespace zelto::test
