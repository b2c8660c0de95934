// Helpers for the scene tests: molecules built atom by atom, small template
// meshes given as text, temporary folders and reading files back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "model/elements.h"
#include "model/messages.h"
#include "model/model.h"
#include "scene/describe.h"
#include "scene/templates.h"
#include "support/programs.h"
#include "support/test_files.h"
#include "view/view.h"

namespace zelto::test {

using zelto::test_files::CommandOutput;
using zelto::test_files::ReadFile;
using zelto::test_files::RunCommand;
using zelto::test_files::TempDir;
using zelto::test_files::WriteFile;

// A molecule with its type table, made the way the readers make one.
struct TestMolecule {
  Model model;
  TypeTable types;
  CollectingMessages messages;

  // `type` is a four-character type name such as " C  " or " H  ".
  Atom& AddAtom(const char* type, int32_t x, int32_t y, int32_t z) {
    Atom* atom = NewAtom(model, messages);
    // An EXPECT, because the ASSERT macros compile only in functions that return void.
    EXPECT_NE(atom, nullptr);
    atom->X = x;
    atom->Y = y;
    atom->Z = z;
    // Exactly four characters of `type` are read, so a shorter name such as "C" must be padded
    // with blanks. Index 0 stands in when the table yields no index within kTypeLimit.
    atom->TypeIndex =
        TypeIndexOf(types, TypeName{type[0], type[1], type[2], type[3]}, kTypeLimit).value_or(0);
    // One more than the atom count at this point: a count of 0 gives Number 1.
    atom->Number = static_cast<uint32_t>(model.AtomCount + 1);
    // Comes last, once position, type and number are set.
    FinishAtom(model, types, *atom);
    return *atom;
  }

  Bond& Join(Atom& first, Atom& second) {
    Bond* bond = AddBond(model, first, second, OrderSingle, messages);
    EXPECT_NE(bond, nullptr);
    return *bond;
  }

  // The index is a zero-based list position, not the atom's Number. A molecule must already exist,
  // and at() throws for an index past the end.
  Atom& AtomAt(size_t index) { return model.CurrentMolecule->AtomList.at(index); }
  Bond& BondAt(size_t index) { return model.CurrentMolecule->BondList.at(index); }
};

// The scene of `molecule` in `style`, as an output that follows the mode and
// the turn as `follows` says (the output rows' rule) describes it.
inline Scene SceneOf(const TestMolecule& molecule, const Style& style, OutputFollows follows = {}) {
  return Describe(molecule.model, molecule.types, StyleForOutput(style, follows));
}

// The style right after a load: ball and stick, unturned.
inline Style BallAndStick(int64_t modelRadius = 0) {
  Style style;
  style.Mode = DisplayBallStick;
  style.ModelRadius = modelRadius;
  return style;
}

// A view with the identity rotation and a given molecule radius.
inline ViewState IdentityView(int64_t modelRadius = 0) {
  ViewState view;
  // The radius is set after the reset, which could otherwise overwrite it.
  ResetView(view);
  view.ModelRadius = modelRadius;
  return view;
}

// A three-vertex, one-face sphere template: (100, 0, 0), (0, 100, 0), (0, 0, 100).
inline const char* kTinySphereText =
    "Named object: \"Tiny\"\r\n"
    "Tri-mesh, Vertices: 3     Faces: 1\r\n"
    "Vertex list:\r\n"
    "Vertex 0:  X: 100.000000     Y: 0.000000     Z: 0.000000\r\n"
    "Vertex 1:  X: 0.000000     Y: 100.000000     Z: 0.000000\r\n"
    "Vertex 2:  X: 0.000000     Y: 0.000000     Z: 100.000000\r\n"
    "Face list:\r\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n"
    "Smoothing:  1\r\n";

// A three-vertex, one-face cylinder template: (0, 20, 0), (100, 20, 0),
// (0, 0, 20); edges AB and CA visible, smoothing group 2.
inline const char* kTinyCylinderText =
    "Named object: \"Tiny\"\r\n"
    "Tri-mesh, Vertices: 3     Faces: 1\r\n"
    "Vertex list:\r\n"
    "Vertex 0:  X: 0.000000     Y: 20.000000     Z: 0.000000\r\n"
    "Vertex 1:  X: 100.000000     Y: 20.000000     Z: 0.000000\r\n"
    "Vertex 2:  X: 0.000000     Y: 0.000000     Z: 20.000000\r\n"
    "Face list:\r\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:0 CA:1\r\n"
    "Smoothing:  2\r\n";

// Returns 0 on success, otherwise the number of the stage that failed. The shapes number their
// later stages differently: a missing smoothing line is stage 16 for a sphere and 19 for a
// cylinder.
inline int ParseText(TemplateShape shape, const std::string& text, TemplateStore& store) {
  TemplateReader reader;
  reader.OpenText(text);
  return shape == TemplateShape::Sphere ? ParseSphereTemplate(reader, store)
                                        : ParseCylinderTemplate(reader, store);
}

inline TemplateStores TinyTemplates() {
  TemplateStores stores;
  EXPECT_EQ(ParseText(TemplateShape::Sphere, kTinySphereText, stores.Sphere), 0);
  EXPECT_EQ(ParseText(TemplateShape::Cylinder, kTinyCylinderText, stores.Cylinder), 0);
  return stores;
}

// Built from the source root, so the tests do not depend on the working directory.
inline std::string BundledTemplatePath(const std::string& name) {
  return std::string(ZELTO_SOURCE_ROOT) + "/data/templates/" + name;
}

// The defaults are the coarsest of the bundled meshes the tests load, with 42 vertices and 8
// sides. A failed load is recorded as a test failure, but the stores are still returned.
inline TemplateStores BundledTemplates(const char* sphere = "sphere-42.asc",
                                       const char* cylinder = "cylinder-8.asc") {
  TemplateStores stores;
  CollectingMessages messages;
  EXPECT_TRUE(
      LoadTemplate(stores.Sphere, TemplateShape::Sphere, BundledTemplatePath(sphere), messages)
          .Ok());
  EXPECT_TRUE(LoadTemplate(stores.Cylinder, TemplateShape::Cylinder, BundledTemplatePath(cylinder),
                           messages)
                  .Ok());
  return stores;
}

// The search moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
// An empty `what` gives the text length plus one.
inline size_t CountOccurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace zelto::test
