// Bond perception: the exact distance rule, and the grid against the plain
// all-pairs walk.
#include "model/perceive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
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
  std::unordered_map<const Atom*, long> positions;
  for (size_t i = 0; i < atoms.size(); ++i) positions.emplace(atoms[i], long(i));
  auto position = [&](const Atom* a) {
    const auto found = positions.find(a);
    return found == positions.end() ? -1 : found->second;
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
  atoms[2]->Flags |= IsHydrogen;  // a flag perception does not set
  AddFileBond(p.model, 1, 3, OrderTriple, p.messages);
  PerceiveBonds(p.model, p.types, p.messages);
  ASSERT_EQ(p.model.BondCount, 1u);
  EXPECT_EQ(p.model.CurrentMolecule->BondList.front().Flags, OrderSingle);
  EXPECT_EQ(atoms[2]->Flags, IsHydrogen | Unbonded);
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
    std::string why = "";  // what the message says of the file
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
  // 70 carbons in one cell, none on another's place.
  std::vector<Placed> cell;
  for (int i = 0; i < 70; ++i) cell.push_back({" C  ", 100 + 11 * (i % 7), 100 + 11 * (i / 7), 0});
  const Case cases[] = {
      {"300 coincident atoms", pile, true,
       ": 300 atoms lie at one point (4, 4, 4), which no molecule does: the coordinate columns "
       "look wrong (shifted, blank or repeated); correct them, or give the bonds in the file "
       "(CONECT records)"},
      {"60 coincident atoms beside a bonded pair", smallPile, false},
      {"70 atoms in one cell", cell, true,
       ": more than 64 atoms lie within a few Angstrom, which no molecule does: the coordinate "
       "columns look wrong"},
      {"an atom with 40 bonds", crowded, true,
       ": an atom would have more than 32 bonds: the elements look wrong (a misread element "
       "column gives every atom a large bond radius); correct the element columns, or give the "
       "bonds in the file"},
      {"an atom with 30 bonds", ring, false}};
  for (const Case& c : cases) {
    Perception p(c.atoms);
    PerceiveBonds(p.model, p.types, p.messages);
    if (c.refused) {
      EXPECT_EQ(p.model.BondCount, 0u) << c.what;
      ASSERT_EQ(p.messages.Texts.size(), 1u) << c.what;
      EXPECT_EQ(p.messages.Texts[0].substr(0, 48),
                "Too many atoms in one place: bonds not perceived");
      EXPECT_NE(p.messages.Texts[0].find(c.why), std::string::npos) << p.messages.Texts[0];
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

// The edge of the sweep's cells for a molecule of these elements: twice the
// largest bond radius plus the tolerance.
int32_t CellEdge() {
  int32_t largest = 0;
  for (const char* type : {" C  ", " H  ", " N  ", " O  "})
    largest = std::max<int32_t>(largest, ElementTable[ElementOfName(type)].BondRadius);
  return 2 * largest + kBondTolerance;
}

// A molecule of protein density (0.1 atoms per cubic Angstrom) in a box
// `depth` deep in x and square in y and z (`side` across), its atoms in no
// spatial order: large enough to be perceived on several threads, with
// bonds across every slab of the sweep.
std::vector<Placed> ScatteredMolecule(std::mt19937& rng, int n, int32_t depth, int32_t& side) {
  static const char* kTypes[] = {" C  ", " C  ", " H  ", " H  ", " H  ", " N  ", " O  "};
  const double volume = n / 0.1 * std::pow(kUnitsPerAngstrom, 3);
  side = int32_t(std::sqrt(volume / depth));
  std::uniform_int_distribution<int32_t> across(0, side), deep(0, depth - 1);
  std::uniform_int_distribution<int> type(0, 6);
  std::vector<Placed> atoms;
  for (int i = 0; i < n; ++i)
    atoms.push_back({kTypes[type(rng)], deep(rng), across(rng), across(rng)});
  return atoms;
}

// The same molecule in file order along chains: each atom 1.5 A from the one
// before, the chains side by side in x.
std::vector<Placed> ChainedMolecule(int n) {
  std::vector<Placed> atoms;
  const int perChain = 60;
  for (int i = 0; i < n; ++i) {
    const int chain = i / perChain, link = i % perChain;
    atoms.push_back({link % 3 ? " C  " : " N  ", (chain % 40) * 1000 + (link % 2) * 100,
                     (chain / 40 % 40) * 1000, (chain / 1600) * 25000 + link * 375});
  }
  return atoms;
}

// Carbons in a row beside a molecule two cells deep in x, each with
// hydrogens on two rings 1.6 A across, the first ring in the first cell in x
// and listed before its carbon, the second in the second cell with the
// carbon: each carbon's bonds are found in two columns of cells, and
// between them lies the half of the molecule, which a sweep in slabs gives
// to several slabs.
void AddHubs(std::vector<Placed>& atoms, int32_t side, int perRing) {
  const int32_t edge = CellEdge();
  for (int32_t z = 0; z < side; z += 2000) {
    const int32_t y = side + 3000;
    auto ring = [&](int32_t x) {
      for (int k = 0; k < perRing; ++k) {
        const double a = 2 * 3.14159265358979 * k / perRing;
        atoms.push_back(
            {" H  ", x, y + int32_t(250 * std::cos(a)), z + int32_t(250 * std::sin(a))});
      }
    };
    ring(edge - 100);
    atoms.push_back({" C  ", edge + 100, y, z});
    ring(edge + 300);
  }
}

struct ThreadsSetting {
  explicit ThreadsSetting(const char* threads) { ::setenv("ZELTO_THREADS", threads, 1); }
  ~ThreadsSetting() { ::unsetenv("ZELTO_THREADS"); }
};

// The bonds and flags perception leaves with ZELTO_THREADS=`threads`, and its
// messages.
std::tuple<Summary, std::vector<std::string>> PerceiveOn(const char* threads,
                                                         const std::vector<Placed>& atoms) {
  ThreadsSetting setting(threads);
  Perception p(atoms);
  PerceiveBonds(p.model, p.types, p.messages);
  EXPECT_EQ(p.model.BondCount, p.model.CurrentMolecule->BondList.size());
  return {Summarise(p), p.messages.Texts};
}

// A large molecule is perceived on several threads with exactly the bonds,
// bond order, flags and refusals of one thread.
TEST(PerceiveBonds, ManyThreadsGiveTheBondsOfOne) {
  std::mt19937 rng(1222);
  const int n = 60000;
  const int32_t cube = int32_t(std::cbrt(n / 0.1) * kUnitsPerAngstrom);
  int32_t side = 0;
  struct Case {
    const char* what;
    std::vector<Placed> atoms;
    bool refused;
  };
  std::vector<Case> cases;
  cases.push_back({"scattered", ScatteredMolecule(rng, n, cube, side), false});
  cases.push_back({"chains in file order", ChainedMolecule(n), false});
  {
    // Two atoms far out: the cells of the box no longer fit a 64-bit key.
    auto atoms = ScatteredMolecule(rng, n, cube, side);
    atoms.insert(atoms.begin() + n / 3, {" C  ", -2147483000, 0, 0});
    atoms.push_back({" C  ", 2147483000, 2147483000, -2147483000});
    cases.push_back({"far-flung", atoms, false});
  }
  {
    // Coincident atoms, too close to be bonded, out of reach of the others.
    auto atoms = ScatteredMolecule(rng, n, cube, side);
    const Placed pile{" O  ", side / 2, side / 2, -5000};
    atoms.insert(atoms.begin() + n / 2, 64, pile);
    cases.push_back({"64 coincident atoms", atoms, false});
    atoms.insert(atoms.begin() + 7, pile);
    cases.push_back({"65 coincident atoms, one far apart in the list", atoms, true});
  }
  for (const auto& [perRing, refused] : {std::pair{16, false}, std::pair{17, true}}) {
    auto atoms = ScatteredMolecule(rng, n, 2 * CellEdge(), side);
    AddHubs(atoms, side, perRing);
    cases.push_back(
        {refused ? "carbons with 34 bonds in two columns" : "carbons with 32 bonds in two columns",
         atoms, refused});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [one, saidOnOne] = PerceiveOn("1", c.atoms);
    const auto [many, saidOnMany] = PerceiveOn("7", c.atoms);
    EXPECT_EQ(std::get<0>(one).empty(), c.refused);
    EXPECT_EQ(saidOnOne.size(), c.refused ? 1u : 0u);
    EXPECT_TRUE(one == many) << std::get<0>(one).size() << " bonds on one thread, "
                             << std::get<0>(many).size() << " on several";
    EXPECT_EQ(saidOnOne, saidOnMany);
  }
}

}  // namespace
}  // namespace zelto
