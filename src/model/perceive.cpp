// Bond perception by a sweep over a grid of cells.
//
// A large molecule is perceived in pieces side by side on a crew of threads:
// the atoms placed and sorted by cell, the columns found, the cells swept in
// slabs, the bonds counted and linked. Each step gives the same result on any
// number of threads, so the bond list is that of one thread, byte for byte.
// The large arrays are left uninitialised and filled by the pieces: a fresh
// page costs more to fault in than to fill, and the pieces fault theirs in
// side by side.
#include "model/perceive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/threads.h"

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

// Default-initialises elements, so a vector of plain numbers or structs is
// allocated without writing it.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using Scratch = std::vector<T, UninitialisedAllocator<T>>;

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

bool SameColumn(const Placed& a, const Placed& b) {
  return a.CellX == b.CellX && a.CellY == b.CellY;
}

bool SameCell(const Placed& a, const Placed& b) {
  return SameColumn(a, b) && a.CellZ == b.CellZ;
}

// floor(v / edge) by a multiply and a correction: a division per axis and
// atom costs as much as the whole sort.
class CellNumbers {
 public:
  explicit CellNumbers(int64_t edge) : edge_(edge), inverse_(1.0 / double(edge)) {}
  int32_t operator()(int32_t v) const {
    int64_t q = static_cast<int64_t>(double(v) * inverse_);
    while (q * edge_ > v) --q;
    while ((q + 1) * edge_ <= v) ++q;
    return static_cast<int32_t>(q);
  }

 private:
  int64_t edge_;
  double inverse_;
};

// A run of atoms sharing CellX and CellY, sorted by CellZ.
struct Column {
  int32_t CellX, CellY;
  uint32_t Begin, End;
};

bool ColumnBefore(const Column& c, int64_t x, int64_t y) {
  return c.CellX < x || (c.CellX == x && c.CellY < y);
}

// The first column at or after (x, y).
size_t FirstColumnFrom(const std::vector<Column>& columns, int64_t x, int64_t y) {
  return size_t(std::partition_point(columns.begin(), columns.end(),
                                     [&](const Column& c) { return ColumnBefore(c, x, y); }) -
                columns.begin());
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

// Below this many atoms per thread the work runs on the calling thread:
// waking threads would cost more than they save.
constexpr size_t kAtomsPerThread = 20000;
constexpr size_t kSlabsPerThread = 4;

// The first of piece p when `count` items are cut into `pieces` runs.
size_t PieceStart(size_t count, size_t pieces, size_t p) {
  return count * p / pieces;
}

// Runs work(begin, end, p) over the `pieces` runs of [0, count) on the crew,
// and `first` on the calling thread before it takes pieces. A piece that runs
// out of memory stops; once all have returned, the whole throws
// std::bad_alloc.
template <typename Work, typename First>
void ForPiecesBeside(Crew& crew, const First& first, size_t count, size_t pieces,
                     const Work& work) {
  std::atomic<bool> outOfMemory{false};
  crew.RunBeside(
      [&] {
        try {
          first();
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        }
      },
      pieces,
      [&](size_t p) {
        try {
          work(PieceStart(count, pieces, p), PieceStart(count, pieces, p + 1), p);
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        }
      });
  if (outOfMemory) throw std::bad_alloc();
}

template <typename Work>
void ForPieces(Crew& crew, size_t count, size_t pieces, const Work& work) {
  ForPiecesBeside(
      crew, [] {}, count, pieces, work);
}

// `items` sorted by `before`: in `pieces` runs sorted side by side, then
// merged. The order is total, so the result is that of one std::sort.
template <typename Items, typename Less>
void SortInPieces(Crew& crew, Items& items, size_t pieces, Less before) {
  ForPieces(crew, items.size(), pieces, [&](size_t begin, size_t end, size_t) {
    std::sort(items.begin() + ptrdiff_t(begin), items.begin() + ptrdiff_t(end), before);
  });
  // Neighbouring runs merged pairwise, the pairs of each round side by side.
  for (size_t width = 1; width < pieces; width *= 2) {
    const size_t merges = (pieces + 2 * width - 1) / (2 * width);
    auto at = [&](size_t p) {
      return items.begin() + ptrdiff_t(PieceStart(items.size(), pieces, std::min(p, pieces)));
    };
    crew.Run(merges, [&](size_t m) {
      const size_t first = 2 * width * m;
      if (first + width < pieces)
        std::inplace_merge(at(first), at(first + width), at(first + 2 * width), before);
    });
  }
}

int BitWidth(uint64_t v) {
  int bits = 0;
  for (; v != 0; v >>= 1) ++bits;
  return bits;
}

// The atoms as the sweep reads them, sorted by cell and then by position in
// the atom list. Where the cells of the molecule's box can be numbered in a
// 64-bit key above the atom's position (every real molecule), the keys are
// sorted by their cell bits, least significant digit first, each pass
// counted and scattered in pieces side by side: linear in the atoms, where a
// comparison sort is not. The keys start in list order and each pass keeps
// the order of equal digits, so each cell's atoms stay in list order; the
// last pass places the atoms themselves. Far-flung files are sorted by
// comparison.
Scratch<Placed> PlaceAtoms(Crew& crew, const std::deque<Atom>& atoms,
                           const std::array<int32_t, kMaxTypeNames>& radius, size_t pieces) {
  const size_t n = atoms.size();
  struct Extent {
    int32_t Largest = 0;
    int32_t Min[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    int32_t Max[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
  };
  std::vector<Extent> extents(pieces);
  ForPieces(crew, n, pieces, [&](size_t begin, size_t end, size_t p) {
    Extent e;
    for (auto a = atoms.begin() + ptrdiff_t(begin), last = atoms.begin() + ptrdiff_t(end);
         a != last; ++a) {
      e.Largest = std::max(e.Largest, radius[a->TypeIndex]);
      const int32_t v[3] = {a->X, a->Y, a->Z};
      for (int k = 0; k < 3; ++k) {
        e.Min[k] = std::min(e.Min[k], v[k]);
        e.Max[k] = std::max(e.Max[k], v[k]);
      }
    }
    extents[p] = e;
  });
  Extent all;
  for (const Extent& e : extents) {
    all.Largest = std::max(all.Largest, e.Largest);
    for (int k = 0; k < 3; ++k) {
      all.Min[k] = std::min(all.Min[k], e.Min[k]);
      all.Max[k] = std::max(all.Max[k], e.Max[k]);
    }
  }
  // Every partner of an atom lies in one of the 27 cells around it when the
  // edge is the largest reach in the molecule.
  const CellNumbers cellOf(2 * int64_t{all.Largest} + kBondTolerance);
  auto place = [&](const Atom& a, size_t index) {
    return Placed{cellOf(a.X), cellOf(a.Y), cellOf(a.Z), uint32_t(index),
                  a.X,         a.Y,         a.Z,         radius[a.TypeIndex] + kBondTolerance,
                  a.Copy};
  };

  int32_t lowCell[3];
  uint64_t cells[3];
  for (int k = 0; k < 3; ++k) {
    lowCell[k] = cellOf(all.Min[k]);
    cells[k] = uint64_t(int64_t{cellOf(all.Max[k])} - lowCell[k] + 1);
  }
  const int indexBits = BitWidth(n - 1);
  const uint64_t rankLimit = uint64_t{1} << (64 - indexBits);
  const bool keyed = cells[0] < rankLimit && cells[1] < rankLimit / cells[0] &&
                     cells[2] < rankLimit / (cells[0] * cells[1]);

  Scratch<Placed> placed(n);
  if (!keyed) {
    ForPieces(crew, n, pieces, [&](size_t begin, size_t end, size_t) {
      auto a = atoms.begin() + ptrdiff_t(begin);
      for (size_t i = begin; i < end; ++i, ++a) placed[i] = place(*a, i);
    });
    SortInPieces(crew, placed, pieces, CellOrder);
    return placed;
  }

  const int bits = BitWidth(cells[0] * cells[1] * cells[2] - 1);
  const int passes = std::max(1, (bits + 12) / 13);
  const int digitBits = (bits + passes - 1) / passes;
  const size_t buckets = size_t{1} << digitBits;
  const uint64_t digitMask = buckets - 1, indexMask = (uint64_t{1} << indexBits) - 1;
  Scratch<uint64_t> keys(n), spare(passes > 1 ? n : 0);
  Scratch<size_t> slots(pieces * buckets);
  ForPieces(crew, n, pieces, [&](size_t begin, size_t end, size_t p) {
    // The passes scatter all over these; their pages are faulted in here,
    // each piece its own run.
    std::fill(placed.begin() + ptrdiff_t(begin), placed.begin() + ptrdiff_t(end), Placed{});
    std::fill(spare.begin() + ptrdiff_t(std::min(begin, spare.size())),
              spare.begin() + ptrdiff_t(std::min(end, spare.size())), 0);
    size_t* count = &slots[p * buckets];
    std::fill(count, count + buckets, 0);
    auto a = atoms.begin() + ptrdiff_t(begin);
    for (size_t i = begin; i < end; ++i, ++a) {
      const uint64_t x = uint64_t(int64_t{cellOf(a->X)} - lowCell[0]),
                     y = uint64_t(int64_t{cellOf(a->Y)} - lowCell[1]),
                     z = uint64_t(int64_t{cellOf(a->Z)} - lowCell[2]);
      keys[i] = ((x * cells[1] + y) * cells[2] + z) << indexBits | i;
      ++count[(keys[i] >> indexBits) & digitMask];
    }
  });
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = indexBits + pass * digitBits;
    if (pass > 0)
      ForPieces(crew, n, pieces, [&](size_t begin, size_t end, size_t p) {
        size_t* count = &slots[p * buckets];
        std::fill(count, count + buckets, 0);
        for (size_t i = begin; i < end; ++i) ++count[(keys[i] >> shift) & digitMask];
      });
    // Each piece's first slot for each digit: digits in order, and within a
    // digit the pieces in order, so equal digits keep their order.
    size_t next = 0;
    for (size_t d = 0; d < buckets; ++d)
      for (size_t p = 0; p < pieces; ++p) {
        const size_t here = slots[p * buckets + d];
        slots[p * buckets + d] = next;
        next += here;
      }
    const bool last = pass + 1 == passes;
    ForPieces(crew, n, pieces, [&](size_t begin, size_t end, size_t p) {
      size_t* slot = &slots[p * buckets];
      for (size_t i = begin; i < end; ++i) {
        const size_t to = slot[(keys[i] >> shift) & digitMask]++;
        if (last) {
          const size_t index = size_t(keys[i] & indexMask);
          placed[to] = place(atoms[index], index);
        } else {
          spare[to] = keys[i];
        }
      }
    });
    keys.swap(spare);
  }
  return placed;
}

// The columns of the sorted atoms, found in pieces side by side. Empty when
// a cell holds more than kMaxAtomsPerCell atoms: in sorted order that is an
// atom in the same cell as the one kMaxAtomsPerCell places before it.
std::vector<Column> FindColumns(Crew& crew, const Scratch<Placed>& placed, size_t pieces) {
  std::vector<std::vector<uint32_t>> starts(pieces);
  std::atomic<bool> crowded{false};
  ForPieces(crew, placed.size(), pieces, [&](size_t begin, size_t end, size_t p) {
    for (size_t i = begin; i < end; ++i) {
      if (i == 0 || !SameColumn(placed[i - 1], placed[i])) starts[p].push_back(uint32_t(i));
      if (i >= kMaxAtomsPerCell && SameCell(placed[i - kMaxAtomsPerCell], placed[i]))
        crowded = true;
    }
  });
  std::vector<Column> columns;
  if (crowded) return columns;
  size_t total = 0;
  for (const auto& some : starts) total += some.size();
  columns.reserve(total);
  for (const auto& some : starts)
    for (uint32_t begin : some)
      columns.push_back({placed[begin].CellX, placed[begin].CellY, begin, 0});
  for (size_t c = 0; c < columns.size(); ++c)
    columns[c].End = c + 1 < columns.size() ? columns[c + 1].Begin : uint32_t(placed.size());
  return columns;
}

// What the sweep of one slab of home columns found: the bonded pairs whose
// earlier atom is at home there, each a 64-bit number with the earlier atom's
// position in the atom list in the high half, and the bonds counted for the
// atoms in reach of the slab, by their place in the sorted order from Base.
struct Slab {
  std::vector<uint64_t> Pairs;
  size_t Base = 0;
  std::vector<uint8_t> BondsOf;
};

// Sweeps the home columns [begin, end). Every pair belongs to the home atom
// of the earlier of the two, so the pairs come in runs of one earlier atom;
// each run is sorted by the later atom and its length kept in `runOf`. The
// bonds of each atom are counted as they are found, so a crowded file is
// refused early: false then. Kept out of line: inlined into its piece of
// work, the inner loop runs a fifth slower on cells full of atoms.
[[gnu::noinline]] bool SweepColumns(const Scratch<Placed>& placed,
                                    const std::vector<Column>& columns, size_t begin, size_t end,
                                    std::vector<uint8_t>& runOf, Slab& slab) {
  if (begin >= end) return true;
  // Each cursor starts at the first column at or after its neighbour of the
  // first home column, where the sweep from the start would have it.
  std::array<size_t, 9> columnCursor{};
  for (int k = 0; k < 9; ++k)
    columnCursor[k] = FirstColumnFrom(columns, int64_t{columns[begin].CellX} + k / 3 - 1,
                                      int64_t{columns[begin].CellY} + k % 3 - 1);
  // The atoms in reach: from the first neighbour column of the first home
  // column to the last of the last.
  const size_t after = FirstColumnFrom(columns, int64_t{columns[end - 1].CellX} + 1,
                                       int64_t{columns[end - 1].CellY} + 2);
  slab.Base = columnCursor[0] < columns.size() ? columns[columnCursor[0]].Begin : placed.size();
  slab.BondsOf.assign((after < columns.size() ? columns[after].Begin : placed.size()) - slab.Base,
                      0);
  slab.Pairs.reserve(2 * (columns[end - 1].End - columns[begin].Begin));
  uint8_t* bondsOf = slab.BondsOf.data() - slab.Base;
  std::vector<uint64_t>& pairs = slab.Pairs;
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
      const size_t run = pairs.size();
      for (int k = 0; k < found; ++k) {
        while (lo[k] < hi[k] && placed[lo[k]].CellZ < int64_t{q.CellZ} - 1) ++lo[k];
        for (uint32_t j = lo[k]; j < hi[k] && placed[j].CellZ <= int64_t{q.CellZ} + 1; ++j) {
          const Placed& r = placed[j];
          if (r.Index <= q.Index || !Bondable(q, r)) continue;
          if (++bondsOf[i] > kMaxPerceivedBondsPerAtom || ++bondsOf[j] > kMaxPerceivedBondsPerAtom)
            return false;
          pairs.push_back(uint64_t{q.Index} << 32 | r.Index);
        }
      }
      if (pairs.size() - run > 1) std::sort(pairs.begin() + ptrdiff_t(run), pairs.end());
      runOf[q.Index] = uint8_t(pairs.size() - run);
    }
  }
  return true;
}

// All bonded pairs of the molecule: the slabs' runs, and where each atom's
// run starts in the order of the all-pairs walk.
struct BondedPairs {
  std::vector<Slab> Slabs;
  Scratch<uint32_t> FirstOf;
  size_t Count = 0;
};

// Found by sweeping cubic cells whose edge is the largest reach in the
// molecule. The cells are visited in sorted order, so the cursors into the 9
// neighbouring columns only move forward and the cost stays linear after the
// sort. A large molecule is swept in slabs of columns side by side; each
// run's place in the walk is the count of the runs of the atoms before its
// earlier atom. The bonds of each atom are counted up over the slabs, and
// its Unbonded flag set from them. Null for a crowded file: too many atoms
// in one cell, or an atom with too many bonds. `bonds` is made room for the
// pairs meanwhile.
// Why a pile of atoms got no bonds.
enum class Crowding { CrowdedCell, TooManyBonds };

std::optional<BondedPairs> FindBondedPairs(Crew& crew, std::deque<Atom>& atoms,
                                           const std::array<int32_t, kMaxTypeNames>& radius,
                                           size_t pieces, std::deque<Bond>& bonds, Crowding& why) {
  const size_t n = atoms.size();
  const Scratch<Placed> placed = PlaceAtoms(crew, atoms, radius, pieces);
  const std::vector<Column> columns = FindColumns(crew, placed, pieces);
  why = Crowding::CrowdedCell;
  if (columns.empty()) return std::nullopt;
  why = Crowding::TooManyBonds;

  // Slabs of about equal atoms, each a run of whole columns; several per
  // thread, so that threads that finish early take more.
  const size_t slabs = pieces > 1 ? kSlabsPerThread * pieces : 1;
  std::vector<size_t> slabStart(slabs + 1, columns.size());
  slabStart[0] = 0;
  for (size_t s = 1, c = 0; s < slabs; ++s) {
    const size_t first = PieceStart(n, slabs, s);
    while (c < columns.size() && columns[c].Begin < first) ++c;
    slabStart[s] = c;
  }
  // The slabs count their atoms' bonds apart, which refuses no real molecule
  // and lets a crowded slab stop early. Meanwhile the calling thread makes
  // room for about as many bonds as there are atoms, which is what a
  // molecule has: the bond records take long to allocate, and they are
  // allocated on the calling thread alone.
  BondedPairs found;
  found.Slabs.resize(slabs);
  std::vector<uint8_t> runOf(n, 0);
  std::atomic<bool> crowded{false};
  auto roomForAboutAll = [&] {
    try {
      if (pieces > 1) bonds.resize(n);
    } catch (const std::bad_alloc&) {
      bonds.clear();  // the room that is needed is made below, or missed there
    }
  };
  ForPiecesBeside(crew, roomForAboutAll, slabs, slabs, [&](size_t s, size_t, size_t) {
    if (!SweepColumns(placed, columns, slabStart[s], slabStart[s + 1], runOf, found.Slabs[s]))
      crowded = true;
  });
  if (crowded) return std::nullopt;
  for (const Slab& slab : found.Slabs) found.Count += slab.Pairs.size();

  // Each piece adds up the bonds of its run of sorted atoms over the slabs
  // in reach and the runs of its run of the atom list, while the calling
  // thread makes the room for the bonds exact.
  std::vector<size_t> pieceTotal(pieces + 1, 0);
  found.FirstOf.resize(n);
  auto exactRoom = [&] { bonds.resize(found.Count); };
  ForPiecesBeside(crew, exactRoom, n, pieces, [&](size_t begin, size_t end, size_t p) {
    std::vector<uint16_t> bondsOf(end - begin, 0);
    for (const Slab& slab : found.Slabs) {
      const size_t from = std::max(begin, slab.Base),
                   to = std::min(end, slab.Base + slab.BondsOf.size());
      for (size_t i = from; i < to; ++i) bondsOf[i - begin] += slab.BondsOf[i - slab.Base];
    }
    for (size_t i = begin; i < end; ++i) {
      const uint16_t count = bondsOf[i - begin];
      if (count > kMaxPerceivedBondsPerAtom) crowded = true;
      Atom& a = atoms[placed[i].Index];
      a.Flags = count ? uint8_t(a.Flags & ~Unbonded) : uint8_t(a.Flags | Unbonded);
    }
    size_t sum = 0;
    for (size_t i = begin; i < end; ++i) {
      found.FirstOf[i] = uint32_t(sum);
      sum += runOf[i];
    }
    pieceTotal[p + 1] = sum;
  });
  if (crowded) return std::nullopt;
  for (size_t p = 0; p < pieces; ++p) pieceTotal[p + 1] += pieceTotal[p];
  ForPieces(crew, n, pieces, [&](size_t begin, size_t end, size_t p) {
    for (size_t i = begin; i < end; ++i) found.FirstOf[i] += uint32_t(pieceTotal[p]);
  });
  return found;
}

// Bond radius of every type name, looked up once rather than per pair.
std::array<int32_t, kMaxTypeNames> BondRadiusByType(const TypeTable& types) {
  std::array<int32_t, kMaxTypeNames> radius{};
  for (int t = 0; t < kMaxTypeNames; ++t)
    radius[t] = ElementTable[ElementOfName(types.Names[t])].BondRadius;
  return radius;
}

void MarkAllUnbonded(std::deque<Atom>& atoms) {
  for (Atom& a : atoms) a.Flags |= Unbonded;
}

// The bond list as one AddBond per pair in walk order leaves it, newest
// first, filled slab by slab side by side.
void LinkPairs(Crew& crew, std::deque<Atom>& atoms, std::deque<Bond>& bonds,
               const BondedPairs& pairs) {
  crew.Run(pairs.Slabs.size(), [&](size_t s) {
    const std::vector<uint64_t>& runs = pairs.Slabs[s].Pairs;
    uint32_t earlier = 0;
    size_t next = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
      if (k == 0 || uint32_t(runs[k] >> 32) != earlier) {
        earlier = uint32_t(runs[k] >> 32);
        next = pairs.FirstOf[earlier];
      }
      Atom& q = atoms[earlier];
      Atom& r = atoms[runs[k] & 0xFFFFFFFFu];
      Bond& bond = bonds[pairs.Count - 1 - next++];
      bond.First = &q;
      bond.Second = &r;
      bond.Flags = PerceivedOrder(q, r);
    }
  });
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

namespace {

// The refusal in words a user can act on: how many atoms share one point
// (or one cell, or one atom's reach), what that says of the file and what to
// do. Found again here, on the refusal's path alone.
std::string CrowdingText(const std::deque<Atom>& atoms, Crowding why) {
  std::vector<std::array<int32_t, 3>> points;
  points.reserve(atoms.size());
  for (const Atom& atom : atoms) points.push_back({atom.X, atom.Y, atom.Z});
  std::sort(points.begin(), points.end());
  size_t most = 1, run = 1;
  std::array<int32_t, 3> where = points.front();
  for (size_t i = 1; i < points.size(); ++i) {
    run = points[i] == points[i - 1] ? run + 1 : 1;
    if (run > most) {
      most = run;
      where = points[i];
    }
  }
  const auto angstrom = [](int32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v) / 250.0);
    return std::string(text);
  };
  std::string text = std::string(kNotAMolecule) + ": ";
  if (most > 1)
    text += std::to_string(most) + " atoms lie at one point (" + angstrom(where[0]) + ", " +
            angstrom(where[1]) + ", " + angstrom(where[2]) + ")";
  else if (why == Crowding::CrowdedCell)
    text += "more than " + std::to_string(kMaxAtomsPerCell) + " atoms lie within a few Angstrom";
  if (why == Crowding::CrowdedCell || most > 1)
    return text +
           ", which no molecule does: the coordinate columns look wrong (shifted, blank or "
           "repeated); correct them, or give the bonds in the file (CONECT records)";
  return text + "an atom would have more than " + std::to_string(kMaxPerceivedBondsPerAtom) +
         " bonds: the elements look wrong (a misread element column gives every atom a large "
         "bond radius); correct the element columns, or give the bonds in the file";
}

}  // namespace

void PerceiveBonds(Model& model, const TypeTable& types, MessageSink& messages) {
  if (!model.CurrentMolecule) return;
  messages.Beep();
  Molecule& molecule = *model.CurrentMolecule;
  molecule.BondList.clear();
  model.BondCount = 0;
  std::deque<Atom>& atoms = molecule.AtomList;
  if (atoms.size() < 2) {
    MarkAllUnbonded(atoms);
    return;
  }
  const size_t pieces =
      std::max<size_t>(1, std::min(ConversionThreads(), atoms.size() / kAtomsPerThread));
  try {
    Crew crew(pieces);
    Crowding why = Crowding::CrowdedCell;
    const std::optional<BondedPairs> pairs =
        FindBondedPairs(crew, atoms, BondRadiusByType(types), pieces, molecule.BondList, why);
    if (!pairs) {
      molecule.BondList.clear();
      MarkAllUnbonded(atoms);
      messages.DebugMessage(CrowdingText(atoms, why));
      return;
    }
    LinkPairs(crew, atoms, molecule.BondList, *pairs);
    model.BondCount = uint32_t(pairs->Count);
  } catch (const std::bad_alloc&) {
    molecule.BondList.clear();
    MarkAllUnbonded(atoms);
    messages.DebugMessage(kNoMemoryText);
  }
}

}  // namespace zelto
