// Bond perception: the exact distance rule, and the grid against the plain
// all-pairs walk.
#include "model/perceive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace zelto {
namespace {

struct Placed {
  const char* type;  // four characters
  int32_t x, y, z;
};

struct Perception {
  Model model;
  TypeTable types;
  CollectingMessages messages;

  explicit Perception(const std::vector<Placed>& atoms) {
    uint32_t n = 1;
    for (const Placed& p : atoms) {
      Atom* a = NewAtom(model, messages);
      a->X = p.x, a->Y = p.y, a->Z = p.z, a->Number = n++;
      a->TypeIndex = *TypeIndexOf(types, {p.type[0], p.type[1], p.type[2], p.type[3]}, kTypeLimit);
      FinishAtom(model, types, *a);
    }
  }
  std::vector<Atom*> Atoms() {
    std::vector<Atom*> out;
    for (Atom& a : model.CurrentMolecule->AtomList) out.push_back(&a);
    return out;
  }
};

// The plain rule: every pair once, the earlier atom first.
void PerceiveAllPairs(Model& model, const TypeTable& types, MessageSink& messages) {
  model.CurrentMolecule->BondList.clear();
  model.BondCount = 0;
  auto& atoms = model.CurrentMolecule->AtomList;
  for (Atom& a : atoms) a.Flags |= Unbonded;
  for (size_t q = 0; q < atoms.size(); ++q)
    for (size_t r = q + 1; r < atoms.size(); ++r)
      TryBond(model, types, atoms[q], atoms[r], messages);
}

// Bonds as (first position, second position, flags), in list order, and the atom flags.
using Summary = std::tuple<std::vector<std::tuple<long, long, int>>, std::vector<int>>;

Summary Summarise(Perception& p) {
  const auto atoms = p.Atoms();
  auto position = [&](const Atom* a) {
    return long(std::find(atoms.begin(), atoms.end(), a) - atoms.begin());
  };
  std::vector<std::tuple<long, long, int>> bonds;
  for (const Bond& b : p.model.CurrentMolecule->BondList)
    bonds.emplace_back(position(b.First), position(b.Second), b.Flags);
  std::vector<int> flags;
  for (const Atom* a : atoms) flags.push_back(a->Flags);
  return {bonds, flags};
}

TEST(PerceiveBonds, DistanceRuleIsExact) {
  struct Case {
    const char* what;
    Placed a, b;
    bool bonded;
    uint8_t order;
  } cases[] = {
      {"C-C at the limit", {" C  ", 0, 0, 0}, {" C  ", 465, 0, 0}, true, OrderSingle},
      {"C-C one unit past", {" C  ", 0, 0, 0}, {" C  ", 466, 0, 0}, false, 0},
      {"C-C on a diagonal at the limit",
       {" C  ", 0, 0, 0},
       {" C  ", 0, 279, 372},
       true,
       OrderSingle},
      {"same position", {" C  ", 7, 7, 7}, {" C  ", 7, 7, 7}, false, 0},
      {"100 units: too close", {" C  ", 0, 0, 0}, {" C  ", 0, 100, 0}, false, 0},
      {"101 units", {" C  ", 0, 0, 0}, {" C  ", 0, 0, 101}, true, OrderSingle},
      {"C-H", {" C  ", 0, 0, 0}, {" H  ", 270, 0, 0}, true, HydrogenEnd},
      {"H-C, hydrogen first", {" H  ", 0, 0, 0}, {" C  ", 0, 375, 0}, true, HydrogenEnd},
      {"H-H past 1.14 A", {" H  ", 0, 0, 0}, {" H  ", 286, 0, 0}, false, 0},
      {"unknown element counts as carbon",
       {" X  ", 0, 0, 0},
       {" C  ", 465, 0, 0},
       true,
       OrderSingle},
      {"far apart: no wrap of the squares",
       {" C  ", -2147483647, 0, 0},
       {" C  ", 2147483647, 0, 0},
       false,
       0},
      {"65536 apart on every axis", {" C  ", 0, 0, 0}, {" C  ", 65536, 65536, 65536}, false, 0},
  };
  for (const Case& c : cases) {
    Perception p({c.a, c.b});
    PerceiveBonds(p.model, p.types, p.messages);
    EXPECT_EQ(p.model.BondCount, c.bonded ? 1u : 0u) << c.what;
    EXPECT_EQ(p.messages.Beeps, 1) << c.what;
    for (Atom* a : p.Atoms()) EXPECT_EQ((a->Flags & Unbonded) != 0, !c.bonded) << c.what;
    if (c.bonded && p.model.BondCount == 1) {
      const Bond& b = p.model.CurrentMolecule->BondList.front();
      EXPECT_EQ(b.Flags, c.order) << c.what;
      EXPECT_EQ(b.First, p.Atoms()[0]) << c.what;
    }
  }
}

TEST(PerceiveBonds, WaterGetsTwoBondsAndNoHydrogenPair) {
  // O and two H 0.96 A from it, the hydrogens 1.5 A apart.
  Perception p({{" O  ", 0, 0, 0}, {" H  ", 240, 0, 0}, {" H  ", -60, 232, 0}});
  PerceiveBonds(p.model, p.types, p.messages);
  EXPECT_EQ(p.model.BondCount, 2u);
  for (Atom* a : p.Atoms()) EXPECT_FALSE(a->Flags & Unbonded);
  for (Atom* h : {p.Atoms()[1], p.Atoms()[2]}) EXPECT_TRUE(h->Flags & IsHydrogen);
}

TEST(PerceiveBonds, ReplacesFileBondsAndKeepsOtherFlags) {
  Perception p({{" C  ", 0, 0, 0}, {" C  ", 380, 0, 0}, {" C  ", 5000, 0, 0}});
  auto atoms = p.Atoms();
  atoms[2]->Flags |= DrawSphere;
  AddFileBond(p.model, 1, 3, OrderTriple, p.messages);
  PerceiveBonds(p.model, p.types, p.messages);
  ASSERT_EQ(p.model.BondCount, 1u);
  EXPECT_EQ(p.model.CurrentMolecule->BondList.front().Flags, OrderSingle);
  EXPECT_EQ(atoms[2]->Flags, DrawSphere | Unbonded);
}

TEST(PerceiveBonds, NewestBondFirst) {
  // A chain: bonds 0-1, 1-2, 2-3 are made in that order.
  Perception p({{" C  ", 0, 0, 0}, {" C  ", 380, 0, 0}, {" C  ", 760, 0, 0}, {" C  ", 1140, 0, 0}});
  PerceiveBonds(p.model, p.types, p.messages);
  auto atoms = p.Atoms();
  ASSERT_EQ(p.model.BondCount, 3u);
  EXPECT_EQ(p.model.CurrentMolecule->BondList.front().First, atoms[2]);
  EXPECT_EQ(p.model.CurrentMolecule->BondList.back().First, atoms[0]);
}

TEST(PerceiveBonds, PilesOfAtomsAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    std::vector<Placed> atoms;
    bool refused;
  };
  std::vector<Placed> pile(300, Placed{" C  ", 1000, 1000, 1000});
  pile.push_back({" C  ", 1400, 1000, 1000});
  std::vector<Placed> smallPile(60, Placed{" C  ", 1000, 1000, 1000});
  smallPile.push_back({" C  ", 9000, 1000, 1000});
  smallPile.push_back({" C  ", 9380, 1000, 1000});
  // A carbon with 40 hydrogens 1.2 A away on a ring: every hydrogen bonds to it.
  std::vector<Placed> crowded{{" C  ", 0, 0, 0}};
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * 3.14159265358979 * i / 40;
    crowded.push_back({" H  ", int32_t(300 * std::cos(a)), int32_t(300 * std::sin(a)), 0});
  }
  std::vector<Placed> ring(crowded.begin(), crowded.begin() + 31);
  const Case cases[] = {{"300 coincident atoms", pile, true},
                        {"60 coincident atoms beside a bonded pair", smallPile, false},
                        {"an atom with 40 bonds", crowded, true},
                        {"an atom with 30 bonds", ring, false}};
  for (const Case& c : cases) {
    Perception p(c.atoms);
    PerceiveBonds(p.model, p.types, p.messages);
    if (c.refused) {
      EXPECT_EQ(p.model.BondCount, 0u) << c.what;
      ASSERT_EQ(p.messages.Texts.size(), 1u) << c.what;
      EXPECT_EQ(p.messages.Texts[0], "Too many atoms in one place: bonds not perceived");
      for (Atom* a : p.Atoms()) EXPECT_TRUE(a->Flags & Unbonded) << c.what;
    } else {
      EXPECT_GT(p.model.BondCount, 0u) << c.what;
      EXPECT_TRUE(p.messages.Texts.empty()) << c.what;
      Perception reference(c.atoms);
      PerceiveAllPairs(reference.model, reference.types, reference.messages);
      EXPECT_EQ(Summarise(p), Summarise(reference)) << c.what;
    }
  }
}

TEST(PerceiveBonds, NoMoleculeDoesNothing) {
  Model model;
  TypeTable types;
  CollectingMessages messages;
  PerceiveBonds(model, types, messages);
  EXPECT_EQ(messages.Beeps, 0);
  EXPECT_FALSE(model.CurrentMolecule);
}

std::vector<Placed> RandomMolecule(std::mt19937& rng, int n, int32_t span, bool clusters) {
  static const char* kTypes[] = {" C  ", " N  ", " O  ", " H  ", " S  ", "FE  ", " X  ", "RN  "};
  std::uniform_int_distribution<int32_t> coord(-span / 2, span / 2);
  std::uniform_int_distribution<int> type(0, 7);
  std::vector<Placed> atoms;
  for (int i = 0; i < n; ++i) {
    Placed p{kTypes[type(rng)], coord(rng), coord(rng), coord(rng)};
    if (clusters && i > 0 && i % 7 == 0) p = atoms[rng() % atoms.size()];  // coincident atoms
    if (clusters && i > 0 && i % 5 == 0) {  // a close neighbour of an earlier atom
      p = atoms[rng() % atoms.size()];
      p.y += 300;
    }
    if (clusters && i % 11 == 0) p.x = (i % 2 ? 1 : -1) * (2147483000 - int32_t(rng() % 1000));
    atoms.push_back(p);
  }
  return atoms;
}

TEST(PerceiveBonds, GridMatchesAllPairsOnRandomMolecules) {
  std::mt19937 rng(20261222);
  struct Case {
    int atoms;
    int32_t span;  // model units
    bool clusters;
  } cases[] = {{2, 600, false},      {50, 2000, false},   {500, 6000, true},
               {2000, 30000, false}, {5000, 37000, true}, {5000, 400000, true}};
  for (const Case& c : cases) {
    const auto atoms = RandomMolecule(rng, c.atoms, c.span, c.clusters);
    Perception grid(atoms), reference(atoms);
    PerceiveBonds(grid.model, grid.types, grid.messages);
    PerceiveAllPairs(reference.model, reference.types, reference.messages);
    EXPECT_GT(reference.model.BondCount, c.atoms > 100 ? 10u : 0u) << "the case exercises bonds";
    EXPECT_EQ(grid.model.BondCount, reference.model.BondCount) << c.atoms;
    EXPECT_EQ(Summarise(grid), Summarise(reference)) << c.atoms << " atoms over " << c.span;
  }
}

}  // namespace
}  // namespace zelto
