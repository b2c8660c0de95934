// Bond perception by a sweep over a grid of cells.
#include "model/perceive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <tuple>
#include <vector>

#include "model/threads.h"

namespace zelto {

namespace {

// Real molecules hold at most about 16 atoms in a cell (4.3 Angstrom on a
// side at the most) and give no atom more than about a dozen bonds. Files
// past these bounds are piles of duplicated or coincident atoms, for which
// testing every pair would take quadratic time.
constexpr uint32_t kMaxAtomsPerCell = 64;
constexpr int kMaxPerceivedBondsPerAtom = 32;
constexpr const char* kNotAMolecule = "Too many atoms in one place: bonds not perceived";

uint8_t PerceivedOrder(const Atom& q, const Atom& r) {
  return ((q.Flags | r.Flags) & IsHydrogen) ? HydrogenEnd : OrderSingle;
}

void LinkPerceived(Model& model, Atom& q, Atom& r, MessageSink& messages) {
  q.Flags &= ~Unbonded;
  r.Flags &= ~Unbonded;
  AddBond(model, q, r, PerceivedOrder(q, r), messages);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// An atom as the sweep sees it: its grid cell, position and reach, copied
// next to its neighbours so the sweep reads memory in order.
struct Placed {
  int32_t CellX, CellY, CellZ;
  uint32_t Index;  // position in the atom list
  int32_t X, Y, Z;
  int32_t Reach;  // bond radius plus the tolerance
  uint16_t Copy;  // assembly copy: no bond between copies
};

bool CellOrder(const Placed& a, const Placed& b) {
  return std::tie(a.CellX, a.CellY, a.CellZ, a.Index) <
         std::tie(b.CellX, b.CellY, b.CellZ, b.Index);
}

// A run of atoms sharing CellX and CellY, sorted by CellZ.
struct Column {
  int32_t CellX, CellY;
  uint32_t Begin, End;
};

bool ColumnBefore(const Column& c, int64_t x, int64_t y) {
  return c.CellX < x || (c.CellX == x && c.CellY < y);
}

// The bond rule on two positions: 10000 < d^2 <= reach^2, exactly. An axis
// difference beyond the reach already decides; below it the squares are
// small, so the sum is exact in 64 bits.
bool WithinReach(int32_t qx, int32_t qy, int32_t qz, int32_t rx, int32_t ry, int32_t rz,
                 int32_t reach) {
  const int64_t dx = std::llabs(int64_t{qx} - rx);
  if (dx > reach) return false;
  const int64_t dy = std::llabs(int64_t{qy} - ry);
  if (dy > reach) return false;
  const int64_t dz = std::llabs(int64_t{qz} - rz);
  if (dz > reach) return false;
  const int64_t s = dx * dx + dy * dy + dz * dz;
  return s <= int64_t{reach} * reach && s > kMinBondDistance2;
}

bool Bondable(const Placed& q, const Placed& r) {
  return q.Copy == r.Copy &&
         WithinReach(q.X, q.Y, q.Z, r.X, r.Y, r.Z, q.Reach + r.Reach - kBondTolerance);
}

// Below this many atoms the sweep runs on the calling thread: starting
// threads would cost more than they save.
constexpr size_t kAtomsPerThread = 20000;

// `items` sorted by `before`: in `pieces` runs sorted side by side, then
// merged. The order is total, so the result is that of one std::sort.
template <typename T, typename Less>
void SortInPieces(std::vector<T>& items, size_t pieces, Less before) {
  if (pieces <= 1) {
    std::sort(items.begin(), items.end(), before);
    return;
  }
  std::vector<size_t> bounds(pieces + 1);
  for (size_t p = 0; p <= pieces; ++p) bounds[p] = items.size() * p / pieces;
  RunPieces(pieces, [&](size_t p) {
    std::sort(items.begin() + bounds[p], items.begin() + bounds[p + 1], before);
  });
  // Neighbouring runs merged pairwise, the pairs of each round side by side.
  for (size_t width = 1; width < pieces; width *= 2) {
    const size_t merges = (pieces + 2 * width - 1) / (2 * width);
    RunPieces(merges, [&](size_t m) {
      const size_t first = 2 * width * m, middle = std::min(first + width, pieces),
                   last = std::min(first + 2 * width, pieces);
      if (middle < last)
        std::inplace_merge(items.begin() + bounds[first], items.begin() + bounds[middle],
                           items.begin() + bounds[last], before);
    });
  }
}

// Appends the bonded pairs whose earlier atom lies in the home columns
// [begin, end) of the sweep to `pairs`, in the order the sweep finds them.
// The bonds of each atom are counted in `bondsOf` as they are found, so a
// crowded file is refused early: false then.
bool SweepColumns(const std::vector<Placed>& placed, const std::vector<Column>& columns,
                  size_t begin, size_t end, std::vector<uint8_t>& bondsOf,
                  std::vector<uint64_t>& pairs) {
  if (begin >= end) return true;
  // Each cursor starts at the first column at or after its neighbour of the
  // first home column, where the sweep from the start would have it.
  std::array<size_t, 9> columnCursor{};
  for (int k = 0; k < 9; ++k) {
    const int64_t x = int64_t{columns[begin].CellX} + k / 3 - 1,
                  y = int64_t{columns[begin].CellY} + k % 3 - 1;
    columnCursor[k] =
        size_t(std::partition_point(columns.begin(), columns.end(),
                                    [&](const Column& c) { return ColumnBefore(c, x, y); }) -
               columns.begin());
  }
  for (size_t h = begin; h < end; ++h) {
    const Column& home = columns[h];
    // The neighbouring columns that exist, each with a cursor on its atoms.
    std::array<uint32_t, 9> lo{}, hi{};
    int found = 0;
    for (int k = 0; k < 9; ++k) {
      const int64_t x = int64_t{home.CellX} + k / 3 - 1, y = int64_t{home.CellY} + k % 3 - 1;
      size_t& c = columnCursor[k];
      while (c < columns.size() && ColumnBefore(columns[c], x, y)) ++c;
      if (c < columns.size() && columns[c].CellX == x && columns[c].CellY == y) {
        lo[found] = columns[c].Begin;
        hi[found] = columns[c].End;
        ++found;
      }
    }
    for (uint32_t i = home.Begin; i < home.End; ++i) {
      const Placed& q = placed[i];
      for (int k = 0; k < found; ++k) {
        while (lo[k] < hi[k] && placed[lo[k]].CellZ < int64_t{q.CellZ} - 1) ++lo[k];
        for (uint32_t j = lo[k]; j < hi[k] && placed[j].CellZ <= int64_t{q.CellZ} + 1; ++j) {
          const Placed& r = placed[j];
          if (r.Index <= q.Index || !Bondable(q, r)) continue;
          if (++bondsOf[q.Index] > kMaxPerceivedBondsPerAtom ||
              ++bondsOf[r.Index] > kMaxPerceivedBondsPerAtom)
            return false;
          pairs.push_back(uint64_t{q.Index} << 32 | r.Index);
        }
      }
    }
  }
  return true;
}

// All bonded pairs (earlier atom in the high half), in ascending order,
// found by sweeping cubic cells whose edge is the largest reach in the
// molecule: every partner of an atom lies in one of the 27 cells around it.
// The cells are visited in sorted order, so the cursors into the 9
// neighbouring columns only move forward and the cost stays linear after the
// sort. A large molecule is swept in slabs of columns side by side; the
// pairs of all slabs sorted are the pairs of one sweep sorted. Null for a
// crowded file: too many atoms in one cell, or an atom with too many bonds.
std::optional<std::vector<uint64_t>> FindBondedPairs(std::vector<Placed>& placed, int64_t edge) {
  for (Placed& p : placed) {
    p.CellX = static_cast<int32_t>(FloorDiv(p.X, edge));
    p.CellY = static_cast<int32_t>(FloorDiv(p.Y, edge));
    p.CellZ = static_cast<int32_t>(FloorDiv(p.Z, edge));
  }
  const size_t threads =
      std::max<size_t>(1, std::min(ConversionThreads(), placed.size() / kAtomsPerThread));
  SortInPieces(placed, threads, CellOrder);

  std::vector<Column> columns;
  uint32_t run = 0;
  for (uint32_t i = 0; i < placed.size(); ++i) {
    if (columns.empty() || columns.back().CellX != placed[i].CellX ||
        columns.back().CellY != placed[i].CellY)
      columns.push_back({placed[i].CellX, placed[i].CellY, i, i});
    columns.back().End = i + 1;
    const bool sameCell = i > 0 && placed[i - 1].CellX == placed[i].CellX &&
                          placed[i - 1].CellY == placed[i].CellY &&
                          placed[i - 1].CellZ == placed[i].CellZ;
    run = sameCell ? run + 1 : 1;
    if (run > kMaxAtomsPerCell) return std::nullopt;
  }

  // Slabs of about equal atoms, each a run of whole columns.
  std::vector<size_t> slabStart(threads + 1, columns.size());
  slabStart[0] = 0;
  for (size_t s = 1, c = 0; s < threads; ++s) {
    const size_t atoms = placed.size() * s / threads;
    while (c < columns.size() && columns[c].Begin < atoms) ++c;
    slabStart[s] = c;
  }
  // One sweep counts every atom's bonds; the slabs count theirs apart, which
  // refuses no real molecule and lets a crowded slab stop early, and the
  // whole count is taken again once the pairs are merged.
  std::vector<std::vector<uint64_t>> slabPairs(threads);
  std::atomic<bool> crowded{false}, outOfMemory{false};
  RunPieces(threads, [&](size_t s) {
    try {
      std::vector<uint8_t> bondsOf(placed.size(), 0);
      if (!SweepColumns(placed, columns, slabStart[s], slabStart[s + 1], bondsOf, slabPairs[s]))
        crowded = true;
      std::sort(slabPairs[s].begin(), slabPairs[s].end());
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();
  if (crowded) return std::nullopt;

  std::vector<uint64_t> pairs;
  size_t total = 0;
  for (const auto& some : slabPairs) total += some.size();
  pairs.reserve(total);
  for (auto& some : slabPairs) {
    const size_t middle = pairs.size();
    pairs.insert(pairs.end(), some.begin(), some.end());
    std::inplace_merge(pairs.begin(), pairs.begin() + ptrdiff_t(middle), pairs.end());
    std::vector<uint64_t>().swap(some);
  }
  if (threads > 1) {
    std::vector<uint8_t> bondsOf(placed.size(), 0);
    for (uint64_t pair : pairs)
      if (++bondsOf[pair >> 32] > kMaxPerceivedBondsPerAtom ||
          ++bondsOf[pair & 0xFFFFFFFFu] > kMaxPerceivedBondsPerAtom)
        return std::nullopt;
  }
  return pairs;
}

// Bond radius of every type name, looked up once rather than per pair.
std::array<int32_t, kMaxTypeNames> BondRadiusByType(const TypeTable& types) {
  std::array<int32_t, kMaxTypeNames> radius{};
  for (int t = 0; t < kMaxTypeNames; ++t)
    radius[t] = ElementTable[ElementOfName(types.Names[t])].BondRadius;
  return radius;
}

int32_t LargestBondRadius(const std::array<int32_t, kMaxTypeNames>& radius,
                          const std::deque<Atom>& atoms) {
  std::array<bool, kMaxTypeNames> seen{};
  int32_t largest = 0;
  for (const Atom& a : atoms) {
    if (seen[a.TypeIndex]) continue;
    seen[a.TypeIndex] = true;
    largest = std::max(largest, radius[a.TypeIndex]);
  }
  return largest;
}

}  // namespace

int32_t BondReach(const TypeTable& types, const Atom& q, const Atom& r) {
  return ElementTable[ElementOfAtom(types, q)].BondRadius +
         ElementTable[ElementOfAtom(types, r)].BondRadius + kBondTolerance;
}

bool WithinBondReach(const Atom& q, const Atom& r, int32_t reach) {
  return WithinReach(q.X, q.Y, q.Z, r.X, r.Y, r.Z, reach);
}

void TryBond(Model& model, const TypeTable& types, Atom& q, Atom& r, MessageSink& messages) {
  if (q.Copy == r.Copy && WithinBondReach(q, r, BondReach(types, q, r)))
    LinkPerceived(model, q, r, messages);
}

void PerceiveBonds(Model& model, const TypeTable& types, MessageSink& messages) {
  if (!model.CurrentMolecule) return;
  messages.Beep();
  Molecule& molecule = *model.CurrentMolecule;
  molecule.BondList.clear();
  model.BondCount = 0;
  std::deque<Atom>& atoms = molecule.AtomList;
  for (Atom& a : atoms) a.Flags |= Unbonded;
  if (atoms.size() < 2) return;

  const std::array<int32_t, kMaxTypeNames> radius = BondRadiusByType(types);
  std::optional<std::vector<uint64_t>> pairs;
  try {
    std::vector<Placed> placed(atoms.size());
    for (uint32_t i = 0; i < atoms.size(); ++i) {
      const Atom& a = atoms[i];
      placed[i] = {0, 0, 0, i, a.X, a.Y, a.Z, radius[a.TypeIndex] + kBondTolerance, a.Copy};
    }
    pairs = FindBondedPairs(placed, 2 * LargestBondRadius(radius, atoms) + kBondTolerance);
  } catch (const std::bad_alloc&) {
    messages.DebugMessage(kNoMemoryText);
    return;
  }
  if (!pairs) {
    messages.DebugMessage(kNotAMolecule);
    return;
  }
  // In the order of the all-pairs walk, so the bond list ends up the same.
  for (uint64_t pair : *pairs)
    LinkPerceived(model, atoms[pair >> 32], atoms[pair & 0xFFFFFFFFu], messages);
}

}  // namespace zelto
