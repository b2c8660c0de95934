// The molecule model: list orders, counters, box and file bonds.
#include "model/model.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelto {
namespace {

// Builds small molecules atom by atom and checks what the model keeps about them: list order,
// counts, bounding box, hydrogen marks and the bonds that AddFileBond finds by atom number. Add
// takes an atom through NewAtom, filling in and FinishAtom, and the tests then look into the lists
// of the current molecule. GoogleTest makes a new fixture for each test, so nothing carries over
// between tests; those that loop over cases call ResetModel to start each case empty.
struct ModelFixture : ::testing::Test {
  Model model;
  TypeTable types;
  CollectingMessages messages;

  Atom& Add(uint32_t number, int32_t x = 0, int32_t y = 0, int32_t z = 0, uint8_t type = 2) {
    Atom* a = NewAtom(model, messages);
    a->Number = number;
    a->X = x, a->Y = y, a->Z = z;
    a->TypeIndex = type;
    // The fields must be set by now, because FinishAtom grows the box from the position and
    // derives the hydrogen mark from the type.
    FinishAtom(model, types, *a);
    return *a;
  }
  std::vector<const Atom*> Atoms() const {
    std::vector<const Atom*> out;
    for (const Atom& a : model.CurrentMolecule->AtomList) out.push_back(&a);
    return out;
  }
};

TEST_F(ModelFixture, NewAtomStartsWithCreationValues) {
  Atom* a = NewAtom(model, messages);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(model.CurrentMolecule);
  EXPECT_EQ(a->Flags, 0);
  EXPECT_EQ(a->TypeIndex, 0);
  EXPECT_EQ(a->Index, 0u);
  Atom* b = NewAtom(model, messages);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Index, 1u) << "an atom's index is its place in the list";
  EXPECT_EQ(model.AtomCount, 0) << "only FinishAtom counts";
}

TEST_F(ModelFixture, ResetForgetsEverything) {
  Add(1, 5, 5, 5, 2);
  TypeName h{' ', 'H', ' ', ' '};
  Add(2, 1, 1, 1, *TypeIndexOf(types, h, kTypeLimit));
  AddFileBond(model, 1, 2, OrderSingle, messages);
  // Without this check, the cleared mark after the reset would prove nothing.
  ASSERT_TRUE(model.HasHydrogen);
  ResetModel(model);
  EXPECT_FALSE(model.CurrentMolecule);
  EXPECT_EQ(model.AtomCount, 0);
  EXPECT_EQ(model.BondCount, 0u);
  EXPECT_FALSE(model.HasHydrogen);
  EXPECT_FALSE(model.BoxValid);
  EXPECT_EQ(model.ModelBox.MaxX, 0);
  // The number index goes with the molecule: old atoms are never reached.
  Add(7);
  Add(8);
  // The new atoms are numbered 7 and 8, so a bond between 1 and 2 could come only from index
  // entries that outlived the reset.
  AddFileBond(model, 1, 2, OrderSingle, messages);
  EXPECT_EQ(model.BondCount, 0u);
}

TEST_F(ModelFixture, AtomsKeepCreationOrderAcrossManyRecords) {
  // These are addresses, so the comparison also fails if an atom moves in memory while the list
  // grows. Bonds point at atoms and depend on that.
  std::vector<const Atom*> created;
  for (uint32_t i = 0; i < 100; ++i) created.push_back(&Add(i));
  EXPECT_EQ(Atoms(), created);
  EXPECT_EQ(model.AtomCount, 100);
}

TEST_F(ModelFixture, BoxGrowsWithEachAtom) {
  // The first atom sets both corners. A box that started at the origin would give a MinX of 0
  // here, not 5.
  Add(1, 5, -3, 7);
  EXPECT_EQ((std::vector<int32_t>{model.ModelBox.MinX, model.ModelBox.MinY, model.ModelBox.MinZ,
                                  model.ModelBox.MaxX, model.ModelBox.MaxY, model.ModelBox.MaxZ}),
            (std::vector<int32_t>{5, -3, 7, 5, -3, 7}));
  Add(2, 1, 0, 9);
  EXPECT_EQ((std::vector<int32_t>{model.ModelBox.MinX, model.ModelBox.MinY, model.ModelBox.MinZ,
                                  model.ModelBox.MaxX, model.ModelBox.MaxY, model.ModelBox.MaxZ}),
            (std::vector<int32_t>{1, -3, 7, 5, 0, 9}));
}

TEST_F(ModelFixture, FinishAtomMarksHydrogens) {
  struct Case {
    TypeName name;
    bool hydrogen;
  } cases[] = {{{' ', 'H', ' ', ' '}, true},
               {{'1', 'H', 'B', ' '}, true},
               {{' ', 'D', ' ', ' '}, true},
               {{'H', 'G', '2', '1'}, false},
               {{' ', 'C', 'A', ' '}, false}};
  for (const Case& c : cases) {
    // HasHydrogen belongs to the whole model, so without the reset a hydrogen in one case would
    // still show in the next.
    ResetModel(model);
    Atom& a = Add(1, 0, 0, 0, *TypeIndexOf(types, c.name, kTypeLimit));
    EXPECT_EQ((a.Flags & IsHydrogen) != 0, c.hydrogen) << std::string(c.name.data(), 4);
    EXPECT_EQ(model.HasHydrogen, c.hydrogen);
  }
}

TEST_F(ModelFixture, FileBondsFollowTheListWalk) {
  struct Case {
    std::vector<uint32_t> numbers;
    int64_t a, b;
    int first, second;  // positions joined, -1 for no bond
  } cases[] = {
      {{1, 2}, 5, 5, -1, -1},      // same number twice
      {{3, 4}, 3, 99, -1, -1},     // a missing atom
      {{3, 4}, -3, 4, -1, -1},     // negative numbers name no atom
      {{1, 1, 2}, 1, 2, 1, 2},     // the later of two equal numbers before the stop
      {{1, 2, 1}, 1, 2, 0, 1},     // the walk stops at 2, before the second 1
      {{2, 1, 1, 2}, 1, 2, 1, 0},  // stop at the first 1: the first 2 is the partner
      {{40000, 70000, 99999}, 99999, 40000, 2, 0},  // numbers above 16 bits
  };
  for (const Case& c : cases) {
    ResetModel(model);
    for (uint32_t n : c.numbers) Add(n);
    // Sets the mark by hand so that the checks below can see which atoms a new bond clears it
    // from.
    for (Atom& a : model.CurrentMolecule->AtomList) a.Flags |= Unbonded;
    AddFileBond(model, c.a, c.b, OrderDouble, messages);
    const auto atoms = Atoms();
    if (c.first < 0) {
      EXPECT_EQ(model.BondCount, 0u);
      for (const Atom* a : atoms) EXPECT_TRUE(a->Flags & Unbonded) << "untouched without a bond";
      continue;
    }
    ASSERT_EQ(model.BondCount, 1u);
    const Bond& bond = model.CurrentMolecule->BondList.front();
    // First is the atom with number a, even when it comes later in the list: joining 99999 to
    // 40000 gives First at position 2 and Second at position 0.
    EXPECT_EQ(bond.First, atoms[c.first]);
    EXPECT_EQ(bond.Second, atoms[c.second]);
    EXPECT_EQ(bond.Flags, OrderDouble);
    EXPECT_FALSE(bond.First->Flags & Unbonded);
    EXPECT_FALSE(bond.Second->Flags & Unbonded);
  }
}

TEST_F(ModelFixture, RepeatedFileBondsAreKeptNewestFirst) {
  Add(1);
  Add(2);
  AddFileBond(model, 1, 2, OrderSingle, messages);
  AddFileBond(model, 1, 2, OrderTriple, messages);
  ASSERT_EQ(model.BondCount, 2u);
  EXPECT_EQ(model.CurrentMolecule->BondList.front().Flags, OrderTriple);
  EXPECT_EQ(model.CurrentMolecule->BondList.back().Flags, OrderSingle);
}

TEST_F(ModelFixture, AtomsAddedAfterABondAreFoundLater) {
  Add(1);
  Add(2);
  AddFileBond(model, 1, 2, OrderSingle, messages);
  Add(3);
  Add(1);  // a repeat after the index was first built
  AddFileBond(model, 3, 1, OrderSingle, messages);
  ASSERT_EQ(model.BondCount, 2u);
  const auto atoms = Atoms();
  // The walk passes 1 at position 0 and stops at 3 at position 2, so the second 1, at position 3,
  // is not considered.
  EXPECT_EQ(model.CurrentMolecule->BondList.front().First, atoms[2]);
  EXPECT_EQ(model.CurrentMolecule->BondList.front().Second, atoms[0]);
}

TEST_F(ModelFixture, BondCountIsNotLimitedTo16Bits) {
  Atom& a = Add(1);
  Atom& b = Add(2);
  // A 16-bit counter would wrap and end at 70000 - 65536 = 4464.
  for (int i = 0; i < 70000; ++i) AddBond(model, a, b, OrderSingle, messages);
  EXPECT_EQ(model.BondCount, 70000u);
  EXPECT_EQ(model.CurrentMolecule->BondList.size(), 70000u);
}

}  // namespace
}  // namespace zelto
