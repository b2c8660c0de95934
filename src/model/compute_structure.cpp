// Secondary structure from the backbone's hydrogen bonds, by the method of
// Kabsch and Sander (Biopolymers 22, 2577, 1983), with the refinements the
// field's reference tool has since made its default (pi helices before
// alpha helices, polyproline II stretches), so that the letters agree with
// what people compare them with.
//
// The steps: the amide hydrogen of each residue is placed 1 A from N,
// opposite the previous residue's carbonyl; every donor-acceptor pair whose
// C-alpha atoms are closer than 9 A gets the electrostatic energy of the
// method, and each residue keeps its two best bonds as donor and as
// acceptor; n-turns (a bond from the carbonyl of i to the amide of i+n)
// make helices where two follow each other, bridges of bonded neighbours
// make ladders, ladders close to each other join over bulges, and the
// residues left over become turns, bends and polyproline stretches.
//
// Written here rather than taken from a library: none in the field's C++
// libraries we use computes it, and the pair search runs on a grid of
// 9 A cells, so a 100,000-residue assembly takes linear time (a cell
// crowded past what atoms can pack is left out, said in a note).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <tuple>
#include <unordered_map>

#include "model/model.h"
#include "model/secondary_structure.h"

namespace zelto {

namespace {

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(Vec a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec a) {
  return std::sqrt(Dot(a, a));
}
double Distance(Vec a, Vec b) {
  return Length(a - b);
}

constexpr double kMinimalCaDistance = 9.0;    // A: pairs farther apart are not bonded
constexpr double kMaxPeptideBond = 2.5;       // A: a longer C-N gap breaks the chain
constexpr double kCouplingConstant = 27.888;  // 0.42 e * 0.20 e * 332 kcal A / mol
constexpr double kMinimalDistance = 0.5;      // A: closer atoms give the lowest energy
constexpr double kLowestEnergy = -9.9;        // kcal/mol
constexpr double kBondEnergy = -0.5;          // kcal/mol: lower is a hydrogen bond

struct HBond {
  uint32_t Partner = UINT32_MAX;
  double Energy = 0;
};

// A residue with a whole backbone, in the order of the residue table.
struct Peptide {
  uint32_t Residue = 0;  // index into Model::Residues
  Vec N, CA, C, O, H;
  bool Donates = false;     // has an amide hydrogen (not proline, not after a break)
  bool BreakBefore = true;  // no peptide bond to the previous peptide
  HBond AsDonor[2];         // the best acceptors of its N-H
  HBond AsAcceptor[2];      // the best donors to its C=O
};

Vec PositionOf(const Atom& atom) {
  constexpr double kAngstrom = 1.0 / kUnitsPerAngstrom;
  return {atom.X * kAngstrom, atom.Y * kAngstrom, atom.Z * kAngstrom};
}

struct NameIdsOfBackbone {
  uint32_t N = 0, CA = 0, C = 0, O = 0, Pro = 0;
};

uint32_t IdOf(const Model& model, const char* text) {
  const auto found = model.Names.Ids.find(std::string_view(text));
  return found == model.Names.Ids.end() ? UINT32_MAX : found->second;
}

// The residues with N, CA, C and O (the first atom of each name), in table
// order, with chain breaks where chain or copy change or the peptide bond
// is too long.
std::vector<Peptide> FindPeptides(const Model& model) {
  std::vector<Peptide> peptides;
  if (!model.CurrentMolecule) return peptides;
  const NameIdsOfBackbone ids{IdOf(model, "N"), IdOf(model, "CA"), IdOf(model, "C"),
                              IdOf(model, "O"), IdOf(model, "PRO")};
  if (ids.N == UINT32_MAX || ids.CA == UINT32_MAX || ids.C == UINT32_MAX || ids.O == UINT32_MAX)
    return peptides;
  const std::deque<Atom>& atoms = model.CurrentMolecule->AtomList;
  const Peptide* previous = nullptr;
  uint32_t previousChain = 0;
  uint16_t previousCopy = 0;
  for (uint32_t r = 0; r < model.Residues.size(); ++r) {
    const Residue& residue = model.Residues[r];
    const Atom *n = nullptr, *ca = nullptr, *c = nullptr, *o = nullptr;
    for (uint32_t a = residue.FirstAtom; a < residue.FirstAtom + residue.AtomCount; ++a) {
      const Atom& atom = atoms[a];
      if (atom.AtomName == ids.N && !n) n = &atom;
      if (atom.AtomName == ids.CA && !ca) ca = &atom;
      if (atom.AtomName == ids.C && !c) c = &atom;
      if (atom.AtomName == ids.O && !o) o = &atom;
    }
    if (!n || !ca || !c || !o) continue;
    Peptide p;
    p.Residue = r;
    p.N = PositionOf(*n);
    p.CA = PositionOf(*ca);
    p.C = PositionOf(*c);
    p.O = PositionOf(*o);
    p.H = p.N;
    p.BreakBefore = !previous || previousChain != residue.Chain || previousCopy != residue.Copy ||
                    Distance(previous->C, p.N) > kMaxPeptideBond;
    if (!p.BreakBefore && residue.Name != ids.Pro) {
      const Vec co = previous->C - previous->O;
      const double length = Length(co);
      if (length > 0) {
        p.H = p.N + co * (1.0 / length);
        p.Donates = true;
      }
    }
    peptides.push_back(p);
    previous = &peptides.back();
    previousChain = residue.Chain;
    previousCopy = residue.Copy;
  }
  return peptides;
}

// The method's electrostatic energy of the bond from the N-H of `donor` to
// the C=O of `acceptor`, in kcal/mol, to three decimals.
double BondEnergy(const Peptide& donor, const Peptide& acceptor) {
  const double dHO = Distance(donor.H, acceptor.O), dHC = Distance(donor.H, acceptor.C);
  const double dNC = Distance(donor.N, acceptor.C), dNO = Distance(donor.N, acceptor.O);
  if (dHO < kMinimalDistance || dHC < kMinimalDistance || dNC < kMinimalDistance ||
      dNO < kMinimalDistance)
    return kLowestEnergy;
  double energy = kCouplingConstant * (1 / dNO + 1 / dHC - 1 / dHO - 1 / dNC);
  energy = std::round(energy * 1000) / 1000;
  return std::max(energy, kLowestEnergy);
}

void KeepBest(HBond (&best)[2], uint32_t partner, double energy) {
  if (energy < best[0].Energy) {
    best[1] = best[0];
    best[0] = {partner, energy};
  } else if (energy < best[1].Energy) {
    best[1] = {partner, energy};
  }
}

// The C-alpha atoms in cells of 9 A, for the pairs close enough to bond:
// the peptides sorted by cell, the cell's key packing its z, y and x (21
// bits each, x lowest), so the three cells of a row along x are one run.
struct Grid {
  static constexpr int64_t kBias = int64_t{1} << 20;
  std::vector<uint64_t> Keys;   // sorted
  std::vector<uint32_t> Items;  // peptide of each key
  std::vector<bool> Crowded;    // per peptide: its cell holds too many C-alpha atoms

  static int64_t CellCoordinate(double value) {
    return std::clamp<int64_t>(int64_t(std::floor(value / kMinimalCaDistance)), -kBias + 1,
                               kBias - 2);
  }
  static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    return uint64_t(z + kBias) << 42 | uint64_t(y + kBias) << 21 | uint64_t(x + kBias);
  }
};

// More C-alpha atoms in one cell of 9 A than atoms of that size can pack
// (about 20) means overlapping copies: such a cell is left out, so that a
// damaged file cannot make the pair search quadratic.
constexpr size_t kCrowdedCell = 64;

Grid MakeGrid(const std::vector<Peptide>& peptides) {
  Grid grid;
  std::vector<std::pair<uint64_t, uint32_t>> sorted(peptides.size());
  for (uint32_t i = 0; i < peptides.size(); ++i) {
    const Vec p = peptides[i].CA;
    sorted[i] = {
        Grid::Key(Grid::CellCoordinate(p.x), Grid::CellCoordinate(p.y), Grid::CellCoordinate(p.z)),
        i};
  }
  std::sort(sorted.begin(), sorted.end());
  grid.Keys.resize(sorted.size());
  grid.Items.resize(sorted.size());
  grid.Crowded.assign(sorted.size(), false);
  for (size_t k = 0; k < sorted.size(); ++k) std::tie(grid.Keys[k], grid.Items[k]) = sorted[k];
  for (size_t run = 0; run < sorted.size();) {
    size_t end = run;
    while (end < sorted.size() && grid.Keys[end] == grid.Keys[run]) ++end;
    if (end - run > kCrowdedCell)
      for (size_t k = run; k < end; ++k) grid.Crowded[grid.Items[k]] = true;
    run = end;
  }
  return grid;
}

// Every pair whose C-alpha atoms are closer than 9 A, each residue's two
// best bonds as donor and acceptor. Donors are taken in order and their
// acceptors in order, so that of two equal energies the earlier pair wins.
// Returns how many peptides were left out for a crowded cell.
size_t CalculateHBonds(std::vector<Peptide>& peptides) {
  if (peptides.empty()) return 0;
  const Grid grid = MakeGrid(peptides);
  const double limit2 = kMinimalCaDistance * kMinimalCaDistance;
  std::vector<uint32_t> near;
  for (uint32_t d = 0; d < peptides.size(); ++d) {
    Peptide& donor = peptides[d];
    if (!donor.Donates || grid.Crowded[d]) continue;
    near.clear();
    const Vec ca = donor.CA;
    const int64_t cx = Grid::CellCoordinate(ca.x), cy = Grid::CellCoordinate(ca.y),
                  cz = Grid::CellCoordinate(ca.z);
    for (int64_t z = cz - 1; z <= cz + 1; ++z)
      for (int64_t y = cy - 1; y <= cy + 1; ++y) {
        const auto from =
            std::lower_bound(grid.Keys.begin(), grid.Keys.end(), Grid::Key(cx - 1, y, z));
        const auto to = std::upper_bound(from, grid.Keys.end(), Grid::Key(cx + 1, y, z));
        for (auto k = from; k != to; ++k) {
          const uint32_t a = grid.Items[size_t(k - grid.Keys.begin())];
          if (a == d || a + 1 == d || grid.Crowded[a]) continue;  // nor the carbonyl just before
          const Vec v = peptides[a].CA - ca;
          if (Dot(v, v) < limit2) near.push_back(a);
        }
      }
    std::sort(near.begin(), near.end());
    for (const uint32_t a : near) {
      const double energy = BondEnergy(donor, peptides[a]);
      KeepBest(donor.AsDonor, a, energy);
      KeepBest(peptides[a].AsAcceptor, d, energy);
    }
  }
  return size_t(std::count(grid.Crowded.begin(), grid.Crowded.end(), true));
}

// Which peptides the structure steps work on, with the chain breaks
// between them as prefix counts.
struct Chain {
  std::vector<Peptide>& P;
  std::vector<uint32_t> Breaks;  // breaks before peptides 1..i

  explicit Chain(std::vector<Peptide>& peptides) : P(peptides), Breaks(peptides.size() + 1, 0) {
    for (size_t i = 0; i < peptides.size(); ++i)
      Breaks[i + 1] = Breaks[i] + (i > 0 && peptides[i].BreakBefore ? 1 : 0);
  }
  size_t Size() const { return P.size(); }
  // No break from peptide a to peptide b (a <= b).
  bool NoBreak(size_t a, size_t b) const { return Breaks[b + 1] == Breaks[a + 1]; }
  // The N-H of `donor` is bonded to the C=O of `acceptor`.
  bool Bonded(size_t donor, size_t acceptor) const {
    for (const HBond& bond : P[donor].AsDonor)
      if (bond.Partner == acceptor && bond.Energy < kBondEnergy) return true;
    return false;
  }
};

enum class BridgeType { None, Parallel, Antiparallel };

BridgeType TestBridge(const Chain& chain, size_t i, size_t j) {
  const size_t a = i - 1, b = i, c = i + 1, d = j - 1, e = j, f = j + 1;
  if (!chain.NoBreak(a, c) || !chain.NoBreak(d, f)) return BridgeType::None;
  if ((chain.Bonded(c, e) && chain.Bonded(e, a)) || (chain.Bonded(f, b) && chain.Bonded(b, d)))
    return BridgeType::Parallel;
  if ((chain.Bonded(c, d) && chain.Bonded(f, a)) || (chain.Bonded(e, b) && chain.Bonded(b, e)))
    return BridgeType::Antiparallel;
  return BridgeType::None;
}

struct Ladder {
  BridgeType Type = BridgeType::None;
  std::deque<uint32_t> I, J;  // I ascending; J ascending too (antiparallel ones grow at the front)
  bool Merged = false;        // joined into an earlier ladder
};

uint64_t PairKey(uint64_t i, uint64_t j) {
  return i << 32 | j;
}

// Bridges, grown into ladders as they are found in order of i and j.
std::vector<Ladder> FindLadders(const Chain& chain) {
  std::vector<Ladder> ladders;
  // Where a ladder continues: the next pair it would take.
  std::unordered_map<uint64_t, size_t> parallelNext, antiparallelNext;
  const size_t n = chain.Size();
  std::vector<uint32_t> partners;
  for (size_t i = 1; i + 4 < n; ++i) {
    // Every bridge of i has a bond from the N-H of i or i+1 to the C=O of
    // its partner j or of j-1.
    partners.clear();
    for (size_t donor = i; donor <= i + 1; ++donor)
      for (const HBond& bond : chain.P[donor].AsDonor)
        if (bond.Energy < kBondEnergy) {
          partners.push_back(bond.Partner);
          partners.push_back(bond.Partner + 1);
        }
    std::sort(partners.begin(), partners.end());
    partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
    for (const uint32_t j : partners) {
      if (j < i + 3 || j + 1 >= n) continue;
      const BridgeType type = TestBridge(chain, i, j);
      if (type == BridgeType::None) continue;
      auto& next = type == BridgeType::Parallel ? parallelNext : antiparallelNext;
      const auto found = next.find(PairKey(i, j));
      if (found != next.end()) {
        Ladder& ladder = ladders[found->second];
        ladder.I.push_back(uint32_t(i));
        if (type == BridgeType::Parallel)
          ladder.J.push_back(j);
        else
          ladder.J.push_front(j);
        const size_t index = found->second;
        next.erase(found);
        if (type == BridgeType::Parallel)
          next[PairKey(i + 1, j + 1)] = index;
        else if (j > 0)
          next[PairKey(i + 1, j - 1)] = index;
        continue;
      }
      Ladder ladder;
      ladder.Type = type;
      ladder.I.push_back(uint32_t(i));
      ladder.J.push_back(j);
      ladders.push_back(std::move(ladder));
      if (type == BridgeType::Parallel)
        next[PairKey(i + 1, j + 1)] = ladders.size() - 1;
      else
        next[PairKey(i + 1, j - 1)] = ladders.size() - 1;
    }
  }
  return ladders;
}

// Joins ladders of the same type over a beta bulge: a gap of at most one
// residue on one strand and four on the other (the method's rule, in its
// unsigned arithmetic).
void JoinOverBulges(const Chain& chain, std::vector<Ladder>& ladders) {
  std::stable_sort(ladders.begin(), ladders.end(),
                   [](const Ladder& a, const Ladder& b) { return a.I.front() < b.I.front(); });
  for (size_t x = 0; x < ladders.size(); ++x) {
    Ladder& first = ladders[x];
    if (first.Merged) continue;
    for (size_t y = x + 1; y < ladders.size(); ++y) {
      Ladder& second = ladders[y];
      if (second.Merged) continue;
      const uint32_t ibi = first.I.front(), iei = first.I.back();
      const uint32_t jbi = first.J.front(), jei = first.J.back();
      const uint32_t ibj = second.I.front(), iej = second.I.back();
      const uint32_t jbj = second.J.front(), jej = second.J.back();
      // Sorted by their start, no later ladder can join once they start
      // this far beyond the first's end.
      if (ibj >= iei && ibj - iei >= 6) break;
      if (first.Type != second.Type || !chain.NoBreak(std::min(ibi, ibj), std::max(iei, iej)) ||
          !chain.NoBreak(std::min(jbi, jbj), std::max(jei, jej)) || ibj - iei >= 6 ||
          (iei >= ibj && ibi <= iej))
        continue;
      bool bulge;
      if (first.Type == BridgeType::Parallel)
        bulge = (jbj - jei < 6 && ibj - iei < 3) || jbj - jei < 3;
      else
        bulge = (jbi - jej < 6 && ibj - iei < 3) || jbi - jej < 3;
      if (!bulge) continue;
      first.I.insert(first.I.end(), second.I.begin(), second.I.end());
      if (first.Type == BridgeType::Parallel)
        first.J.insert(first.J.end(), second.J.begin(), second.J.end());
      else
        first.J.insert(first.J.begin(), second.J.begin(), second.J.end());
      second.Merged = true;
    }
  }
}

void MarkStrands(const std::vector<Ladder>& ladders, std::vector<Structure>& kinds) {
  for (const Ladder& ladder : ladders) {
    if (ladder.Merged) continue;
    const Structure kind = ladder.I.size() > 1 ? Structure::Strand : Structure::Bridge;
    auto mark = [&](uint32_t from, uint32_t to) {
      for (uint32_t k = from; k <= to; ++k)
        if (kinds[k] != Structure::Strand) kinds[k] = kind;
    };
    mark(ladder.I.front(), ladder.I.back());
    mark(std::min(ladder.J.front(), ladder.J.back()), std::max(ladder.J.front(), ladder.J.back()));
  }
}

// Where the n-turns of each peptide start, end and pass (n = 3, 4, 5).
enum class TurnFlag : uint8_t { None, Start, End, StartAndEnd, Middle };

struct Turns {
  std::vector<std::array<TurnFlag, 3>> Flags;
  bool Starts(size_t i, int n) const {
    const TurnFlag f = Flags[i][size_t(n - 3)];
    return f == TurnFlag::Start || f == TurnFlag::StartAndEnd;
  }
};

Turns FindTurns(const Chain& chain) {
  Turns turns;
  const size_t size = chain.Size();
  turns.Flags.assign(size, {TurnFlag::None, TurnFlag::None, TurnFlag::None});
  for (int n = 3; n <= 5; ++n) {
    const auto slot = size_t(n - 3);
    for (size_t i = 0; i + n < size; ++i) {
      if (!chain.NoBreak(i, i + n) || !chain.Bonded(i + n, i)) continue;
      turns.Flags[i + n][slot] = TurnFlag::End;
      for (size_t j = i + 1; j < i + n; ++j)
        if (turns.Flags[j][slot] == TurnFlag::None) turns.Flags[j][slot] = TurnFlag::Middle;
      turns.Flags[i][slot] =
          turns.Flags[i][slot] == TurnFlag::End ? TurnFlag::StartAndEnd : TurnFlag::Start;
    }
  }
  return turns;
}

// Helices where two n-turns follow each other: alpha first, then 3-10 and
// pi helices where nothing else is (a pi helix may take an alpha helix's
// place), then turns in what is left.
void MarkHelices(const Turns& turns, std::vector<Structure>& kinds) {
  const size_t size = kinds.size();
  for (size_t i = 1; i + 4 < size; ++i)
    if (turns.Starts(i, 4) && turns.Starts(i - 1, 4))
      for (size_t j = i; j <= i + 3; ++j) kinds[j] = Structure::AlphaHelix;
  for (size_t i = 1; i + 3 < size; ++i) {
    if (!turns.Starts(i, 3) || !turns.Starts(i - 1, 3)) continue;
    bool empty = true;
    for (size_t j = i; empty && j <= i + 2; ++j)
      empty = kinds[j] == Structure::Loop || kinds[j] == Structure::Helix310;
    if (empty)
      for (size_t j = i; j <= i + 2; ++j) kinds[j] = Structure::Helix310;
  }
  for (size_t i = 1; i + 5 < size; ++i) {
    if (!turns.Starts(i, 5) || !turns.Starts(i - 1, 5)) continue;
    bool empty = true;
    for (size_t j = i; empty && j <= i + 4; ++j)
      empty = kinds[j] == Structure::Loop || kinds[j] == Structure::PiHelix ||
              kinds[j] == Structure::AlphaHelix;
    if (empty)
      for (size_t j = i; j <= i + 4; ++j) kinds[j] = Structure::PiHelix;
  }
  for (size_t i = 1; i + 1 < size; ++i) {
    if (kinds[i] != Structure::Loop) continue;
    bool turn = false;
    for (int n = 3; n <= 5 && !turn; ++n)
      for (size_t k = 1; k < size_t(n) && !turn; ++k) turn = i >= k && turns.Starts(i - k, n);
    if (turn) kinds[i] = Structure::Turn;
  }
}

double Angle(Vec u, Vec v) {
  const double lengths = Length(u) * Length(v);
  if (lengths == 0) return 0;
  return std::acos(std::clamp(Dot(u, v) / lengths, -1.0, 1.0)) * 180.0 / M_PI;
}

// Bends: the chain turns by more than 70 degrees over five C-alpha atoms.
void MarkBends(const Chain& chain, std::vector<Structure>& kinds) {
  for (size_t i = 2; i + 2 < chain.Size(); ++i) {
    if (kinds[i] != Structure::Loop || !chain.NoBreak(i - 2, i + 2)) continue;
    if (Angle(chain.P[i].CA - chain.P[i - 2].CA, chain.P[i + 2].CA - chain.P[i].CA) > 70.0)
      kinds[i] = Structure::Bend;
  }
}

double Dihedral(Vec p1, Vec p2, Vec p3, Vec p4) {
  const Vec v12 = p1 - p2, v43 = p4 - p3, z = p2 - p3;
  const Vec p = Cross(z, v12), x = Cross(z, v43), y = Cross(z, x);
  const double u = Dot(x, x), v = Dot(y, y);
  if (u <= 0 || v <= 0) return 360;
  const double a = Dot(p, x) / std::sqrt(u), b = Dot(p, y) / std::sqrt(v);
  if (a == 0 && b == 0) return 360;
  return std::atan2(b, a) * 180.0 / M_PI;
}

// Polyproline II stretches: at least three residues in a row with phi near
// -75 and psi near 145 degrees (29 degrees either way), where nothing else is.
void MarkPolyproline(const Chain& chain, std::vector<Structure>& kinds) {
  constexpr int kStretch = 3;
  constexpr double kPhi = -75, kPsi = 145, kEpsilon = 29;
  const size_t size = chain.Size();
  std::vector<bool> inRange(size, false);
  for (size_t i = 1; i + 1 < size; ++i) {
    if (!chain.NoBreak(i - 1, i + 1)) continue;
    const Peptide &prev = chain.P[i - 1], &p = chain.P[i], &next = chain.P[i + 1];
    const double phi = Dihedral(prev.C, p.N, p.CA, p.C);
    const double psi = Dihedral(p.N, p.CA, p.C, next.N);
    inRange[i] = std::abs(phi - kPhi) <= kEpsilon && std::abs(psi - kPsi) <= kEpsilon;
  }
  for (size_t i = 0; i + kStretch <= size; ++i) {
    bool stretch = chain.NoBreak(i, i + kStretch - 1);
    for (size_t k = i; stretch && k < i + kStretch; ++k) stretch = inRange[k];
    if (!stretch) continue;
    for (size_t k = i; k < i + kStretch; ++k)
      if (kinds[k] == Structure::Loop) kinds[k] = Structure::PolyProline;
  }
}

}  // namespace

SecondaryAssignment ComputeSecondaryStructure(const Model& model) {
  SecondaryAssignment assignment;
  assignment.Computed = true;
  std::vector<Structure>& result = assignment.Kinds;
  result.assign(model.Residues.size(), Structure::Loop);
  std::vector<Peptide> peptides = FindPeptides(model);
  if (peptides.empty()) return assignment;
  if (const size_t crowded = CalculateHBonds(peptides); crowded > 0)
    assignment.Note = "secondary structure: " + std::to_string(crowded) +
                      " residues lie on top of others and are taken as loops";
  const Chain chain(peptides);
  std::vector<Structure> kinds(peptides.size(), Structure::Loop);
  std::vector<Ladder> ladders = FindLadders(chain);
  JoinOverBulges(chain, ladders);
  MarkStrands(ladders, kinds);
  const Turns turns = FindTurns(chain);
  MarkHelices(turns, kinds);
  MarkBends(chain, kinds);
  MarkPolyproline(chain, kinds);
  for (size_t i = 0; i < peptides.size(); ++i) result[peptides[i].Residue] = kinds[i];
  return assignment;
}

}  // namespace zelto
