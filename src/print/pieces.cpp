// Pieces through a grid of cells, struts through a growing search radius.
#include "print/pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "base/threads.h"

namespace zelto {

namespace {

Point3d Minus(const Point3d& a, const Point3d& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Dot(const Point3d& a, const Point3d& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

struct UnionFind {
  std::vector<uint32_t> Parent;
  explicit UnionFind(size_t count) : Parent(count) { std::iota(Parent.begin(), Parent.end(), 0u); }
  uint32_t Root(uint32_t v) {
    while (Parent[v] != v) v = Parent[v] = Parent[Parent[v]];
    return v;
  }
  bool Join(uint32_t a, uint32_t b) {
    a = Root(a), b = Root(b);
    if (a == b) return false;
    Parent[std::max(a, b)] = std::min(a, b);
    return true;
  }
};

// Cells of side `cell` from `low`, packed 21 bits an axis: far cells may
// share a key, which only makes more pairs to test.
struct CellGrid {
  Point3d Low{};
  double Cell = 1;
  int64_t Index(double v, int axis) const {
    return static_cast<int64_t>(std::floor((v - Low[axis]) / Cell));
  }
  static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x & 0x1FFFFF) << 42) |
           (static_cast<uint64_t>(y & 0x1FFFFF) << 21) | static_cast<uint64_t>(z & 0x1FFFFF);
  }
};

// Sorts by operator< (a strict total order: no two items equal) in runs
// side by side on the conversion's threads, merged pairwise side by side;
// the same order as one sort.
template <typename T>
void SortSideBySide(std::vector<T>& items) {
  const size_t runs = std::min(ConversionThreads(), items.size() / 65536 + 1);
  std::vector<size_t> bounds(runs + 1);
  for (size_t r = 0; r <= runs; ++r) bounds[r] = items.size() * r / runs;
  RunPieces(runs,
            [&](size_t r) { std::sort(items.begin() + bounds[r], items.begin() + bounds[r + 1]); });
  for (size_t width = 1; width < runs; width *= 2) {
    const size_t merges = (runs + 2 * width - 1) / (2 * width);
    RunPieces(merges, [&](size_t m) {
      const size_t first = 2 * width * m, middle = std::min(first + width, runs),
                   last = std::min(first + 2 * width, runs);
      if (middle < last)
        std::inplace_merge(items.begin() + bounds[first], items.begin() + bounds[middle],
                           items.begin() + bounds[last]);
    });
  }
}

// Calls work(first, last) on ranges of about equal size of 0 .. count,
// side by side on the conversion's threads; returns the ranges' count.
size_t InRanges(size_t count, size_t least,
                const std::function<void(size_t, size_t, size_t)>& work) {
  const size_t ranges = std::max<size_t>(1, std::min(ConversionThreads(), count / least));
  RunPieces(ranges, [&](size_t r) { work(r, count * r / ranges, count * (r + 1) / ranges); });
  return ranges;
}

}  // namespace

double AxisDistance(const Capsule& a, const Capsule& b) {
  // The closest points of two segments (Ericson, Real-Time Collision
  // Detection, 5.1.9), with the segments of atoms reduced to points.
  const Point3d d1 = Minus(a.B, a.A), d2 = Minus(b.B, b.A), r = Minus(a.A, b.A);
  const double aa = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  double s = 0, t = 0;
  if (aa > 0 && e > 0) {
    const double c = Dot(d1, r), bb = Dot(d1, d2), denominator = aa * e - bb * bb;
    s = denominator > 0 ? std::clamp((bb * f - c * e) / denominator, 0.0, 1.0) : 0.0;
    t = (bb * s + f) / e;
    if (t < 0) {
      t = 0, s = std::clamp(-c / aa, 0.0, 1.0);
    } else if (t > 1) {
      t = 1, s = std::clamp((bb - c) / aa, 0.0, 1.0);
    }
  } else if (aa > 0) {
    s = std::clamp(-Dot(d1, r) / aa, 0.0, 1.0);
  } else if (e > 0) {
    t = std::clamp(f / e, 0.0, 1.0);
  }
  Point3d between{};
  for (int i = 0; i < 3; ++i) between[i] = (a.A[i] + s * d1[i]) - (b.A[i] + t * d2[i]);
  return std::sqrt(Dot(between, between));
}

namespace {

struct PointHash {
  size_t operator()(const Point3d& p) const {
    uint64_t h = 0;
    for (double v : p) {
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Capsules that share an end (a bond and its atoms, two halves of a bond)
// are one piece: the cheap first step, which leaves few pieces for the
// test of overlaps.
UnionFind JoinedByEnds(const std::vector<Capsule>& items) {
  UnionFind joined(items.size());
  std::unordered_map<Point3d, uint32_t, PointHash> capsuleAt;
  capsuleAt.reserve(items.size() * 2);
  for (uint32_t i = 0; i < items.size(); ++i)
    for (const Point3d* end : {&items[i].A, &items[i].B}) {
      const auto [at, fresh] = capsuleAt.try_emplace(*end, i);
      if (!fresh) joined.Join(at->second, i);
    }
  return joined;
}

}  // namespace

Pieces FindPieces(const std::vector<Capsule>& items, double marginMm) {
  Pieces pieces;
  pieces.OfItem.resize(items.size());
  if (items.empty()) return pieces;
  // Each capsule's group of capsules joined through shared ends.
  UnionFind ends = JoinedByEnds(items);
  std::vector<uint32_t> group(items.size());
  uint32_t groups = 0;
  {
    std::vector<uint32_t> numberOfRoot(items.size(), UINT32_MAX);
    for (uint32_t i = 0; i < items.size(); ++i) {
      uint32_t& number = numberOfRoot[ends.Root(i)];
      if (number == UINT32_MAX) number = groups++;
      group[i] = number;
    }
  }
  // Each capsule in the cell of its box's centre, the cells as wide as the
  // widest box: capsules that overlap lie in the same or neighbouring cells.
  // By group within a cell, so that a cell of one group and a neighbour of
  // the same group are passed over at once.
  CellGrid grid;
  grid.Low = CapsuleBounds(items)[0];
  grid.Cell = 1e-3;
  for (const Capsule& c : items)
    for (int a = 0; a < 3; ++a)
      grid.Cell = std::max(grid.Cell, std::fabs(c.A[a] - c.B[a]) + 2 * c.Radius);
  struct Entry {
    uint64_t Cell;
    uint32_t Group, Capsule;
    bool operator<(const Entry& other) const {
      return std::tie(Cell, Group, Capsule) < std::tie(other.Cell, other.Group, other.Capsule);
    }
  };
  std::vector<Entry> entries(items.size());
  std::vector<std::array<int64_t, 3>> cellOf(items.size());
  InRanges(items.size(), 1 << 14, [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const Capsule& c = items[i];
      for (int a = 0; a < 3; ++a) cellOf[i][a] = grid.Index((c.A[a] + c.B[a]) / 2, a);
      entries[i] = {CellGrid::Key(cellOf[i][0], cellOf[i][1], cellOf[i][2]), group[i], uint32_t(i)};
    }
  });
  SortSideBySide(entries);
  constexpr uint32_t kMixed = UINT32_MAX;
  struct Run {
    size_t From, To;
    uint32_t Only;  // the one group of the cell, kMixed when several
  };
  std::vector<Run> runs;
  std::unordered_map<uint64_t, uint32_t> runOf;
  for (size_t from = 0; from < entries.size();) {
    size_t to = from + 1;
    while (to < entries.size() && entries[to].Cell == entries[from].Cell) ++to;
    const uint32_t only =
        entries[from].Group == entries[to - 1].Group ? entries[from].Group : kMixed;
    runOf.emplace(entries[from].Cell, uint32_t(runs.size()));
    runs.push_back({from, to, only});
    from = to;
  }
  // Two capsules overlap when their axes are closer than their radii, by
  // the margin (a share of their radii at most, so that touching ends
  // always hold). Each pair of neighbouring cells is taken once, from the
  // cell of the lower key. The cells are shared out among the threads,
  // each joining groups in a table of its own (groups it joined already
  // need no test); the tables are joined afterwards, which joins every
  // group any thread found overlapping.
  std::vector<UnionFind> found;
  found.reserve(ConversionThreads());
  for (size_t t = 0; t < ConversionThreads(); ++t) found.emplace_back(groups);
  auto test = [&](UnionFind& joined, const Entry& x, const Entry& y) {
    if (x.Group == y.Group || joined.Root(x.Group) == joined.Root(y.Group)) return;
    const Capsule &a = items[x.Capsule], &b = items[y.Capsule];
    const double reach = a.Radius + b.Radius;
    if (AxisDistance(a, b) < reach - std::min(marginMm, reach / 2)) joined.Join(x.Group, y.Group);
  };
  const size_t ranges = InRanges(runs.size(), 1 << 10, [&](size_t r, size_t begin, size_t end) {
    UnionFind& joined = found[r];
    for (size_t c = begin; c < end; ++c) {
      const Run& run = runs[c];
      const uint64_t key = entries[run.From].Cell;
      const auto& at = cellOf[entries[run.From].Capsule];
      for (int64_t x = at[0] - 1; x <= at[0] + 1; ++x)
        for (int64_t y = at[1] - 1; y <= at[1] + 1; ++y)
          for (int64_t z = at[2] - 1; z <= at[2] + 1; ++z) {
            const uint64_t other = CellGrid::Key(x, y, z);
            if (other < key) continue;
            const auto near = runOf.find(other);
            if (near == runOf.end()) continue;
            const Run& next = runs[near->second];
            if (run.Only != kMixed && run.Only == next.Only) continue;
            if (other == key) {
              for (size_t j = run.From; j < run.To; ++j)
                for (size_t k = j + 1; k < run.To; ++k) test(joined, entries[j], entries[k]);
            } else {
              for (size_t j = run.From; j < run.To; ++j)
                for (size_t k = next.From; k < next.To; ++k) test(joined, entries[j], entries[k]);
            }
          }
    }
  });
  UnionFind joined(groups);
  for (size_t r = 0; r < ranges; ++r)
    for (uint32_t g = 0; g < groups; ++g) joined.Join(g, found[r].Root(g));
  std::vector<uint32_t> numberOf(groups, UINT32_MAX);
  for (uint32_t i = 0; i < items.size(); ++i) {
    uint32_t& number = numberOf[joined.Root(group[i])];
    if (number == UINT32_MAX) number = pieces.Count++;
    pieces.OfItem[i] = number;
  }
  return pieces;
}

namespace {

// An end of a capsule, where a strut may start.
struct End {
  Point3d At{};
  uint32_t Piece = 0;
  MaterialId Colour = 0;
};

std::vector<End> EndsOf(const std::vector<Capsule>& items, const Pieces& pieces) {
  std::vector<End> ends;
  ends.reserve(items.size() * 2);
  for (uint32_t i = 0; i < items.size(); ++i) {
    const Capsule& c = items[i];
    ends.push_back({c.A, pieces.OfItem[i], c.ColourA});
    if (c.B != c.A) ends.push_back({c.B, pieces.OfItem[i], c.ColourB});
  }
  return ends;
}

// The shortest link found between two pieces: the squared distance and the
// two ends.
struct Link {
  double Squared = HUGE_VAL;
  uint32_t From = 0, To = 0;
};

}  // namespace

std::vector<Capsule> StrutsJoining(const std::vector<Capsule>& items, const Pieces& pieces,
                                   double radiusMm) {
  std::vector<Capsule> struts;
  if (pieces.Count < 2) return struts;
  const std::vector<End> ends = EndsOf(items, pieces);
  const auto box = CapsuleBounds(items);
  const double diagonal = std::sqrt(Dot(Minus(box[1], box[0]), Minus(box[1], box[0])));
  UnionFind groups(pieces.Count);
  uint32_t apart = pieces.Count;
  CellGrid grid;
  grid.Low = box[0];
  grid.Cell = 1e-3;
  for (const Capsule& c : items) grid.Cell = std::max(grid.Cell, 2 * c.Radius);
  // Links no longer than the search radius join groups, shortest first
  // (Kruskal's order); the radius doubles until every piece is joined, so
  // no longer link is taken while a shorter one would do.
  for (bool everything = false; apart > 1 && !everything; grid.Cell *= 2) {
    everything = grid.Cell >= diagonal;
    std::vector<uint32_t> endsIn(pieces.Count, 0);
    for (const End& e : ends) ++endsIn[groups.Root(e.Piece)];
    const uint32_t largest =
        uint32_t(std::max_element(endsIn.begin(), endsIn.end()) - endsIn.begin());
    std::vector<uint32_t> groupOf(pieces.Count);
    for (uint32_t piece = 0; piece < pieces.Count; ++piece) groupOf[piece] = groups.Root(piece);
    std::vector<std::pair<uint64_t, uint32_t>> sorted(ends.size());
    for (uint32_t i = 0; i < ends.size(); ++i)
      sorted[i] = {CellGrid::Key(grid.Index(ends[i].At[0], 0), grid.Index(ends[i].At[1], 1),
                                 grid.Index(ends[i].At[2], 2)),
                   i};
    SortSideBySide(sorted);
    // Each cell's run of ends, and the one group they all belong to
    // (kMixed when several): an end whose neighbourhood holds its own group
    // alone, deep inside its piece, has no link to look for.
    constexpr uint32_t kMixed = UINT32_MAX;
    struct Run {
      size_t From, To;
      uint32_t Only;
      int64_t X, Y, Z;  // the cell
      const Run* Near[27];
      int NearCount;
      bool Others;  // a neighbour holds another group
    };
    std::vector<Run> runs;
    std::unordered_map<uint64_t, uint32_t> runOf;
    for (size_t from = 0; from < sorted.size();) {
      size_t to = from + 1;
      uint32_t only = groupOf[ends[sorted[from].second].Piece];
      while (to < sorted.size() && sorted[to].first == sorted[from].first) {
        if (groupOf[ends[sorted[to].second].Piece] != only) only = kMixed;
        ++to;
      }
      const Point3d& at = ends[sorted[from].second].At;
      runOf.emplace(sorted[from].first, uint32_t(runs.size()));
      runs.push_back({from,
                      to,
                      only,
                      grid.Index(at[0], 0),
                      grid.Index(at[1], 1),
                      grid.Index(at[2], 2),
                      {},
                      0,
                      false});
      from = to;
    }
    for (Run& run : runs)
      for (int64_t x = run.X - 1; x <= run.X + 1; ++x)
        for (int64_t y = run.Y - 1; y <= run.Y + 1; ++y)
          for (int64_t z = run.Z - 1; z <= run.Z + 1; ++z) {
            const auto near = runOf.find(CellGrid::Key(x, y, z));
            if (near == runOf.end()) continue;
            const Run& next = runs[near->second];
            run.Near[run.NearCount++] = &next;
            run.Others |= run.Only == kMixed || next.Only != run.Only;
          }
    // Every link leaves a group other than the largest, which finds the
    // links to the largest too. The cells are shared out among the
    // threads, each keeping the shortest links it finds; the shortest of
    // each pair of pieces is then the same whoever found it.
    const double reach = grid.Cell * grid.Cell;
    std::vector<std::unordered_map<uint64_t, Link>> found(ConversionThreads());
    const size_t ranges = InRanges(runs.size(), 1 << 10, [&](size_t r, size_t begin, size_t end) {
      std::unordered_map<uint64_t, Link>& links = found[r];
      // The ends met one after another mostly belong to the same pieces.
      uint64_t lastPair = UINT64_MAX;
      Link* last = nullptr;
      for (size_t c = begin; c < end; ++c) {
        const Run& run = runs[c];
        if (!run.Others) continue;
        for (size_t i = run.From; i < run.To; ++i) {
          const uint32_t p = sorted[i].second, group = groupOf[ends[p].Piece];
          if (group == largest) continue;
          for (int n = 0; n < run.NearCount; ++n) {
            const Run& near = *run.Near[n];
            if (near.Only == group) continue;
            for (size_t k = near.From; k < near.To; ++k) {
              const uint32_t q = sorted[k].second;
              if (groupOf[ends[q].Piece] == group) continue;
              const Point3d d = Minus(ends[q].At, ends[p].At);
              const double squared = Dot(d, d);
              if (squared > reach && !everything) continue;
              uint32_t from = p, to = q;
              if (ends[from].Piece > ends[to].Piece) std::swap(from, to);
              const uint64_t pair = uint64_t(ends[from].Piece) << 32 | ends[to].Piece;
              if (pair != lastPair) last = &links[lastPair = pair];
              Link& best = *last;
              if (std::tie(squared, from, to) < std::tie(best.Squared, best.From, best.To))
                best = {squared, from, to};
            }
          }
        }
      }
    });
    std::unordered_map<uint64_t, Link> links;
    for (size_t r = 0; r < ranges; ++r)
      for (const auto& [pair, link] : found[r]) {
        Link& best = links[pair];
        if (std::tie(link.Squared, link.From, link.To) < std::tie(best.Squared, best.From, best.To))
          best = link;
      }
    std::vector<Link> shortest;
    shortest.reserve(links.size());
    for (const auto& [pair, link] : links) shortest.push_back(link);
    std::sort(shortest.begin(), shortest.end(), [&](const Link& a, const Link& b) {
      return std::tie(a.Squared, ends[a.From].Piece, ends[a.To].Piece) <
             std::tie(b.Squared, ends[b.From].Piece, ends[b.To].Piece);
    });
    for (const Link& link : shortest) {
      const End &from = ends[link.From], &to = ends[link.To];
      if (!groups.Join(from.Piece, to.Piece)) continue;
      --apart;
      Capsule strut;
      strut.A = from.At;
      strut.B = to.At;
      strut.Radius = radiusMm;
      strut.ColourA = from.Colour;
      strut.ColourB = to.Colour;
      struts.push_back(strut);
    }
  }
  return struts;
}

}  // namespace zelto
