// Pieces through a grid of cells, struts through a growing search radius.
#include "print/pieces.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_map>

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

Pieces FindPieces(const std::vector<Capsule>& items, double marginMm) {
  Pieces pieces;
  pieces.OfItem.resize(items.size());
  if (items.empty()) return pieces;
  CellGrid grid;
  grid.Low = CapsuleBounds(items)[0];
  grid.Cell = 1e-3;
  for (const Capsule& c : items) grid.Cell = std::max(grid.Cell, 2 * c.Radius);
  // Each capsule in every cell its box reaches; pairs meet in a cell.
  std::vector<std::pair<uint64_t, uint32_t>> cells;
  cells.reserve(items.size() * 4);
  for (uint32_t i = 0; i < items.size(); ++i) {
    const Capsule& c = items[i];
    int64_t low[3], high[3];
    for (int a = 0; a < 3; ++a) {
      low[a] = grid.Index(std::min(c.A[a], c.B[a]) - c.Radius, a);
      high[a] = grid.Index(std::max(c.A[a], c.B[a]) + c.Radius, a);
    }
    for (int64_t x = low[0]; x <= high[0]; ++x)
      for (int64_t y = low[1]; y <= high[1]; ++y)
        for (int64_t z = low[2]; z <= high[2]; ++z) cells.emplace_back(CellGrid::Key(x, y, z), i);
  }
  std::sort(cells.begin(), cells.end());
  UnionFind joined(items.size());
  for (size_t from = 0; from < cells.size();) {
    size_t to = from + 1;
    while (to < cells.size() && cells[to].first == cells[from].first) ++to;
    for (size_t j = from; j < to; ++j)
      for (size_t k = j + 1; k < to; ++k) {
        const uint32_t a = cells[j].second, b = cells[k].second;
        if (joined.Root(a) == joined.Root(b)) continue;
        if (AxisDistance(items[a], items[b]) < items[a].Radius + items[b].Radius - marginMm)
          joined.Join(a, b);
      }
    from = to;
  }
  std::unordered_map<uint32_t, uint32_t> numberOf;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const auto [at, fresh] = numberOf.try_emplace(joined.Root(i), pieces.Count);
    if (fresh) ++pieces.Count;
    pieces.OfItem[i] = at->second;
  }
  return pieces;
}

namespace {

// An end of a capsule, where a strut may start.
struct End {
  Point3d At{};
  uint32_t Piece = 0;
  uint16_t Colour = 0;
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
  for (const Capsule& c : items) grid.Cell = std::max(grid.Cell, 4 * c.Radius);
  // Links no longer than the search radius join groups, shortest first
  // (Kruskal's order); the radius doubles until every piece is joined, so
  // no longer link is taken while a shorter one would do.
  for (bool everything = false; apart > 1 && !everything; grid.Cell *= 2) {
    everything = grid.Cell >= diagonal;
    std::vector<uint32_t> endsIn(pieces.Count, 0);
    for (const End& e : ends) ++endsIn[groups.Root(e.Piece)];
    const uint32_t largest =
        uint32_t(std::max_element(endsIn.begin(), endsIn.end()) - endsIn.begin());
    std::vector<std::pair<uint64_t, uint32_t>> sorted(ends.size());
    for (uint32_t i = 0; i < ends.size(); ++i)
      sorted[i] = {CellGrid::Key(grid.Index(ends[i].At[0], 0), grid.Index(ends[i].At[1], 1),
                                 grid.Index(ends[i].At[2], 2)),
                   i};
    std::sort(sorted.begin(), sorted.end());
    std::unordered_map<uint64_t, std::pair<size_t, size_t>> rangeOf;
    for (size_t from = 0; from < sorted.size();) {
      size_t to = from + 1;
      while (to < sorted.size() && sorted[to].first == sorted[from].first) ++to;
      rangeOf.emplace(sorted[from].first, std::make_pair(from, to));
      from = to;
    }
    // Every link leaves a group other than the largest, which finds the
    // links to the largest too.
    std::unordered_map<uint64_t, Link> links;
    const double reach = grid.Cell * grid.Cell;
    for (uint32_t p = 0; p < ends.size(); ++p) {
      const uint32_t group = groups.Root(ends[p].Piece);
      if (group == largest) continue;
      const int64_t cx = grid.Index(ends[p].At[0], 0), cy = grid.Index(ends[p].At[1], 1),
                    cz = grid.Index(ends[p].At[2], 2);
      for (int64_t x = cx - 1; x <= cx + 1; ++x)
        for (int64_t y = cy - 1; y <= cy + 1; ++y)
          for (int64_t z = cz - 1; z <= cz + 1; ++z) {
            const auto range = rangeOf.find(CellGrid::Key(x, y, z));
            if (range == rangeOf.end()) continue;
            for (size_t k = range->second.first; k < range->second.second; ++k) {
              const uint32_t q = sorted[k].second;
              if (groups.Root(ends[q].Piece) == group) continue;
              const Point3d d = Minus(ends[q].At, ends[p].At);
              const double squared = Dot(d, d);
              if (squared > reach && !everything) continue;
              uint32_t from = p, to = q;
              if (ends[from].Piece > ends[to].Piece) std::swap(from, to);
              Link& best = links[uint64_t(ends[from].Piece) << 32 | ends[to].Piece];
              if (std::tie(squared, from, to) < std::tie(best.Squared, best.From, best.To))
                best = {squared, from, to};
            }
          }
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
