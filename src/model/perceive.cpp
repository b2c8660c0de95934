// Bond perception on a hashed spatial grid.
#include "model/perceive.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <new>
#include <vector>

namespace zelto {

namespace {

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

// Atoms sorted into buckets of cubic cells whose edge is the largest reach
// in the molecule, so every partner of an atom lies in one of the 27 cells
// around it. Cells share buckets by hash; an atom keeps its own cell so
// that a bucket reached from two neighbouring cells is not searched twice.
struct Grid {
  int64_t Edge = 1;
  uint64_t Mask = 0;
  std::vector<uint32_t> BucketStart;   // Mask + 2 entries
  std::vector<uint32_t> Members;       // atom positions, bucket by bucket, ascending
  std::vector<std::array<int64_t, 3>> Cell;  // per atom position

  static uint64_t Hash(int64_t x, int64_t y, int64_t z) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
           static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
           static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
  }
  uint64_t Bucket(int64_t x, int64_t y, int64_t z) const { return (Hash(x, y, z) >> 17) & Mask; }
};

Grid BuildGrid(const std::deque<Atom>& atoms, int64_t edge) {
  Grid grid;
  grid.Edge = edge;
  const size_t n = atoms.size();
  grid.Mask = std::bit_ceil(std::max<size_t>(n, 1) * 2) - 1;
  grid.Cell.resize(n);
  std::vector<uint32_t> bucketOf(n);
  grid.BucketStart.assign(grid.Mask + 2, 0);
  for (size_t i = 0; i < n; ++i) {
    const Atom& a = atoms[i];
    grid.Cell[i] = {FloorDiv(a.X, edge), FloorDiv(a.Y, edge), FloorDiv(a.Z, edge)};
    bucketOf[i] = static_cast<uint32_t>(grid.Bucket(grid.Cell[i][0], grid.Cell[i][1], grid.Cell[i][2]));
    ++grid.BucketStart[bucketOf[i] + 1];
  }
  for (size_t b = 1; b < grid.BucketStart.size(); ++b) grid.BucketStart[b] += grid.BucketStart[b - 1];
  grid.Members.resize(n);
  std::vector<uint32_t> fill(grid.BucketStart.begin(), grid.BucketStart.end() - 1);
  for (size_t i = 0; i < n; ++i) grid.Members[fill[bucketOf[i]]++] = static_cast<uint32_t>(i);
  return grid;
}

// Bond radius of every type name, looked up once rather than per pair.
std::array<int32_t, kMaxTypeNames> BondRadiusByType(const TypeTable& types) {
  std::array<int32_t, kMaxTypeNames> radius{};
  for (int t = 0; t < kMaxTypeNames; ++t) radius[t] = ElementTable[ElementOfName(types.Names[t])].BondRadius;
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
  // An axis difference beyond the reach already decides; below it the
  // squares are small, so the sum is exact in 64 bits.
  const int64_t dx = std::llabs(int64_t{q.X} - r.X);
  if (dx > reach) return false;
  const int64_t dy = std::llabs(int64_t{q.Y} - r.Y);
  if (dy > reach) return false;
  const int64_t dz = std::llabs(int64_t{q.Z} - r.Z);
  if (dz > reach) return false;
  const int64_t s = dx * dx + dy * dy + dz * dz;
  return s <= int64_t{reach} * reach && s > kMinBondDistance2;
}

void TryBond(Model& model, const TypeTable& types, Atom& q, Atom& r, MessageSink& messages) {
  if (WithinBondReach(q, r, BondReach(types, q, r))) LinkPerceived(model, q, r, messages);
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
  Grid grid;
  try {
    grid = BuildGrid(atoms, 2 * LargestBondRadius(radius, atoms) + kBondTolerance);
  } catch (const std::bad_alloc&) {
    messages.DebugMessage("Memory allocation failed");
    return;
  }

  // For each atom, its partners later in the list, in list order: the same
  // bonds in the same order as testing every pair.
  std::vector<uint32_t> partners;
  for (uint32_t q = 0; q < atoms.size(); ++q) {
    partners.clear();
    const auto& cell = grid.Cell[q];
    const int32_t radiusQ = radius[atoms[q].TypeIndex] + kBondTolerance;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const int64_t cx = cell[0] + dx, cy = cell[1] + dy, cz = cell[2] + dz;
          const uint64_t b = grid.Bucket(cx, cy, cz);
          const uint32_t* begin = grid.Members.data() + grid.BucketStart[b];
          const uint32_t* end = grid.Members.data() + grid.BucketStart[b + 1];
          for (const uint32_t* p = std::upper_bound(begin, end, q); p != end; ++p) {
            const auto& other = grid.Cell[*p];
            if (other[0] != cx || other[1] != cy || other[2] != cz) continue;
            if (WithinBondReach(atoms[q], atoms[*p], radiusQ + radius[atoms[*p].TypeIndex]))
              partners.push_back(*p);
          }
        }
    std::sort(partners.begin(), partners.end());
    for (uint32_t r : partners) LinkPerceived(model, atoms[q], atoms[r], messages);
  }
}

}  // namespace zelto
