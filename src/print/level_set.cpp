// The mesher module: capsules rasterised into one OpenVDB float grid, in
// blocks side by side on the threads it is given, and meshed with
// volumeToMesh on the same threads. Built as libzelto-mesher.so, loaded by the
// program when it first prints (mesher.cpp).
#include "print/level_set.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace zelto {

namespace {

using openvdb::Coord;
using openvdb::FloatGrid;
using openvdb::FloatTree;
using LeafT = FloatTree::LeafNodeType;

static_assert(LeafT::DIM == kLeafSide && LeafT::SIZE == kLeafVoxels &&
              sizeof(LeafT::NodeMaskType) == kLeafMaskBytes);
// From a leaf's centre to its farthest voxel centre, in voxels.
const double kLeafReach = 3.5 * std::sqrt(3.0);

// A capsule in index space (voxel units), with what the distance needs.
struct IndexCapsule {
  openvdb::Vec3d A, Axis;
  double AxisSquared = 0, Radius = 0;

  explicit IndexCapsule(const Capsule& c, double voxel)
      : A(c.A[0] / voxel, c.A[1] / voxel, c.A[2] / voxel),
        Axis((c.B[0] - c.A[0]) / voxel, (c.B[1] - c.A[1]) / voxel, (c.B[2] - c.A[2]) / voxel),
        AxisSquared(Axis.lengthSqr()),
        Radius(c.Radius / voxel) {}

  double Distance(const openvdb::Vec3d& p) const {
    const openvdb::Vec3d off = p - A;
    double t = AxisSquared > 0 ? off.dot(Axis) / AxisSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (off - Axis * t).length() - Radius;
  }
};

// The voxels a capsule's band may reach.
void BandBox(const IndexCapsule& c, Coord& low, Coord& high) {
  const double w = kBandVoxels;
  const openvdb::Vec3d end = c.A + c.Axis;
  for (int i = 0; i < 3; ++i) {
    low[i] = static_cast<int32_t>(std::floor(std::min(c.A[i], end[i]) - c.Radius - w));
    high[i] = static_cast<int32_t>(std::ceil(std::max(c.A[i], end[i]) + c.Radius + w));
  }
}

// Blocks of 16^3 voxels (whole leaves), rasterised side by side: each
// voxel lies in one block, and its value depends on the capsules that
// reach it alone, so the grid is the same on any number of threads.
constexpr int32_t kBlockSide = 16;
static_assert(kBlockSide % kLeafSide == 0);

// The level set of the union. A voxel within the band of any capsule (its
// distance d to that capsule's surface inside (-w, w)) is active, and its
// value is max(m, -w) for the least d, m, of all capsules: the band of each
// capsule, lowered to "inside" where it lies deep inside another, so that a
// signed flood fill finds every interior. Voxels of no band stay inactive
// (the flood fill sets them) and leaves without an active voxel are not made.
//
// Voxel by voxel, leaf by leaf: the capsules that reach a leaf are sorted
// by their distance from its centre, and as a distance changes by at most
// one per voxel, the capsules further than the least distance found plus a
// voxel's distance from the centre cannot lower it and are not measured.
// Every distance measured is the capsule's own, so the values do not depend
// on which capsules were measured, nor on their order. Where capsules
// overlap many times over (a protein printed small, its bonds thickened),
// a voxel measures a few of the dozens that reach it.
class UnionRasteriser {
 public:
  UnionRasteriser(FloatTree& tree, float voxel) : access_(tree), voxel_(voxel) {
    for (int v = 0; v < kPartSide * kPartSide * kPartSide; ++v) {
      const double x = (v >> 4) - 1.5, y = (v >> 2 & 3) - 1.5, z = (v & 3) - 1.5;
      fromPartCentre_[v] = std::sqrt(x * x + y * y + z * z);
    }
  }

  // The block of whole leaves from `from` (16^3 voxels), from the capsules
  // that reach it.
  void Block(const std::vector<IndexCapsule>& capsules, const uint32_t* first, const uint32_t* last,
             const Coord& from) {
    const Coord to = from.offsetBy(kBlockSide - 1);
    for (const uint32_t* k = first; k != last; ++k) Gather(capsules[*k], *k, from, to);
    for (size_t leaf = 0; leaf < ofLeaf_.size(); ++leaf) {
      std::vector<Candidate>& candidates = ofLeaf_[leaf];
      if (candidates.empty()) continue;
      const Coord origin =
          from.offsetBy(int32_t(leaf / kLeavesPerSide / kLeavesPerSide) * kLeafSide,
                        int32_t(leaf / kLeavesPerSide % kLeavesPerSide) * kLeafSide,
                        int32_t(leaf % kLeavesPerSide) * kLeafSide);
      Leaf(capsules, candidates, origin);
      candidates.clear();
    }
  }

 private:
  static constexpr int32_t kLeavesPerSide = kBlockSide / kLeafSide;
  static constexpr int32_t kPartSide = kLeafSide / 2;
  // From a part's centre to its farthest voxel centre, in voxels.
  static constexpr double kPartReach = 1.5 * 1.7320508075688772;
  static constexpr double kSure = 1e-9;  // beyond the rounding of a distance

  struct Candidate {
    double Centre;  // distance from the leaf's centre
    uint32_t Capsule;
    bool operator<(const Candidate& other) const {
      return Centre < other.Centre || (Centre == other.Centre && Capsule < other.Capsule);
    }
  };

  // The leaves of the block the capsule's band may reach.
  void Gather(const IndexCapsule& c, uint32_t index, const Coord& from, const Coord& to) {
    Coord low, high;
    BandBox(c, low, high);
    low = Coord::maxComponent(low, from);
    high = Coord::minComponent(high, to);
    if (low.x() > high.x() || low.y() > high.y() || low.z() > high.z()) return;
    const Coord lowLeaf(low.x() & ~(kLeafSide - 1), low.y() & ~(kLeafSide - 1),
                        low.z() & ~(kLeafSide - 1));
    for (int32_t bx = lowLeaf.x(); bx <= high.x(); bx += kLeafSide)
      for (int32_t by = lowLeaf.y(); by <= high.y(); by += kLeafSide)
        for (int32_t bz = lowLeaf.z(); bz <= high.z(); bz += kLeafSide) {
          const double centre = c.Distance(openvdb::Vec3d(bx + 3.5, by + 3.5, bz + 3.5));
          if (centre >= kBandVoxels + kLeafReach) continue;  // no voxel of the leaf in reach
          const size_t leaf =
              size_t(((bx - from.x()) / kLeafSide * kLeavesPerSide + (by - from.y()) / kLeafSide) *
                         kLeavesPerSide +
                     (bz - from.z()) / kLeafSide);
          ofLeaf_[leaf].push_back({centre, index});
        }
  }

  // The leaf in eight parts of 4^3 voxels: each part sorts the capsules by
  // their distance from its own centre, which bounds a voxel's distance
  // more closely than the leaf's centre would.
  void Leaf(const std::vector<IndexCapsule>& capsules, const std::vector<Candidate>& candidates,
            const Coord& origin) {
    LeafT* leaf = nullptr;
    for (int part = 0; part < 8; ++part) {
      const Coord corner = origin.offsetBy((part >> 2) * kPartSide, (part >> 1 & 1) * kPartSide,
                                           (part & 1) * kPartSide);
      const openvdb::Vec3d centre(corner.x() + 1.5, corner.y() + 1.5, corner.z() + 1.5);
      part_.clear();
      bool nearSurface = false;
      for (const Candidate& c : candidates) {
        const double d = capsules[c.Capsule].Distance(centre);
        if (d >= kBandVoxels + kPartReach + kSure) continue;  // no voxel of the part in reach
        nearSurface |= d > -(kBandVoxels + kPartReach + kSure);
        part_.push_back({d, c.Capsule});
      }
      // Without a capsule whose surface passes near, the part is wholly
      // inside or outside every one: no voxel of a band.
      if (!nearSurface) continue;
      std::sort(part_.begin(), part_.end());
      Part(capsules, corner, leaf, origin);
    }
  }

  void Part(const std::vector<IndexCapsule>& capsules, const Coord& corner, LeafT*& leaf,
            const Coord& origin) {
    const double w = kBandVoxels;
    for (int v = 0; v < kPartSide * kPartSide * kPartSide; ++v) {
      const Coord ijk = corner.offsetBy(v >> 4, v >> 2 & 3, v & 3);
      const openvdb::Vec3d p(ijk.x(), ijk.y(), ijk.z());
      const double reach = fromPartCentre_[v] + kSure;
      double least = HUGE_VAL;
      bool band = false;
      size_t next = 0;
      for (; next < part_.size(); ++next) {
        const Candidate& c = part_[next];
        if (c.Centre - reach >= least) break;  // no further capsule comes nearer
        const double d = capsules[c.Capsule].Distance(p);
        least = std::min(least, d);
        band |= d > -w && d < w;
      }
      // Deep inside a capsule: whether a band reaches the voxel too.
      for (; !band && least <= -w && next < part_.size(); ++next) {
        const Candidate& c = part_[next];
        if (c.Centre - reach >= w) break;
        if (c.Centre + reach <= -w) continue;
        const double d = capsules[c.Capsule].Distance(p);
        band = d > -w && d < w;
      }
      if (!band) continue;
      if (!leaf) leaf = access_.touchLeaf(origin);
      leaf->setValueOn(LeafT::coordToOffset(ijk), static_cast<float>(std::max(least, -w) * voxel_));
    }
  }

  openvdb::tree::ValueAccessor<FloatTree> access_;
  float voxel_;
  double fromPartCentre_[kPartSide * kPartSide * kPartSide];
  std::vector<Candidate> part_;
  std::vector<std::vector<Candidate>> ofLeaf_ =
      std::vector<std::vector<Candidate>>(size_t(kLeavesPerSide) * kLeavesPerSide * kLeavesPerSide);
};

void InitialiseOpenVdb() {
  static std::once_flag once;
  std::call_once(once, [] { openvdb::initialize(); });
}

float SquaredDistance(const openvdb::Vec3s& a, const openvdb::Vec3s& b) {
  return (a - b).lengthSqr();
}

int32_t BlockOf(int32_t voxel) {
  return static_cast<int32_t>(std::floor(double(voxel) / kBlockSide));
}

uint64_t BlockKey(int32_t x, int32_t y, int32_t z) {
  return (uint64_t(uint32_t(x) & 0x1FFFFF) << 42) | (uint64_t(uint32_t(y) & 0x1FFFFF) << 21) |
         uint64_t(uint32_t(z) & 0x1FFFFF);
}

// The capsules that reach each block, in capsule order.
struct Blocks {
  std::vector<Coord> Origin;  // of each block, in voxels
  std::vector<size_t> First;  // of each block's run in Capsules, and the end
  std::vector<uint32_t> Capsules;
};

template <typename Visit>
void ForEachBlock(const IndexCapsule& c, Visit visit) {
  Coord low, high;
  BandBox(c, low, high);
  for (int32_t x = BlockOf(low.x()); x <= BlockOf(high.x()); ++x)
    for (int32_t y = BlockOf(low.y()); y <= BlockOf(high.y()); ++y)
      for (int32_t z = BlockOf(low.z()); z <= BlockOf(high.z()); ++z) visit(x, y, z);
}

Blocks SortIntoBlocks(const std::vector<IndexCapsule>& capsules) {
  Blocks blocks;
  std::unordered_map<uint64_t, uint32_t> numberOf;
  std::vector<size_t> counts;
  for (const IndexCapsule& c : capsules)
    ForEachBlock(c, [&](int32_t x, int32_t y, int32_t z) {
      const auto [at, fresh] = numberOf.try_emplace(BlockKey(x, y, z), uint32_t(counts.size()));
      if (fresh) {
        counts.push_back(0);
        blocks.Origin.emplace_back(x * kBlockSide, y * kBlockSide, z * kBlockSide);
      }
      ++counts[at->second];
    });
  blocks.First.assign(counts.size() + 1, 0);
  for (size_t b = 0; b < counts.size(); ++b) blocks.First[b + 1] = blocks.First[b] + counts[b];
  blocks.Capsules.resize(blocks.First.back());
  std::vector<size_t> next(blocks.First.begin(), blocks.First.end() - 1);
  for (uint32_t i = 0; i < capsules.size(); ++i)
    ForEachBlock(capsules[i], [&](int32_t x, int32_t y, int32_t z) {
      blocks.Capsules[next[numberOf.at(BlockKey(x, y, z))]++] = i;
    });
  return blocks;
}

// Both passes over every block, the blocks side by side; each thread keeps
// the leaves of its blocks in a tree of its own, and the trees, whose
// leaves never meet, are merged into the grid's.
void RasteriseBlocks(const std::vector<IndexCapsule>& capsules, float voxel, FloatGrid& grid) {
  const Blocks blocks = SortIntoBlocks(capsules);
  const float background = grid.background();
  tbb::enumerable_thread_specific<FloatTree> trees([background] { return FloatTree(background); });
  tbb::enumerable_thread_specific<std::unique_ptr<UnionRasteriser>> rasterisers;
  tbb::parallel_for(tbb::blocked_range<size_t>(0, blocks.Origin.size(), 1),
                    [&](const tbb::blocked_range<size_t>& range) {
                      std::unique_ptr<UnionRasteriser>& rasteriser = rasterisers.local();
                      if (!rasteriser)
                        rasteriser = std::make_unique<UnionRasteriser>(trees.local(), voxel);
                      for (size_t b = range.begin(); b < range.end(); ++b)
                        rasteriser->Block(capsules, blocks.Capsules.data() + blocks.First[b],
                                          blocks.Capsules.data() + blocks.First[b + 1],
                                          blocks.Origin[b]);
                    });
  rasterisers.clear();
  for (FloatTree& tree : trees) grid.tree().merge(tree, openvdb::MERGE_ACTIVE_STATES);
}

// Vertices at the same position become one, and triangles that lose an
// area to that are dropped: an STL reader joins vertices by position, so
// two vertices at one place would otherwise read as a pinch. Sorting the
// positions (side by side) finds them; each position keeps its lowest
// index, so the result does not depend on the order the sort leaves equal
// positions in. The mesher's points are nearly all distinct.
void Weld(RawMesh& raw, RawMesh& out) {
  const size_t count = raw.Points.size();
  for (auto& p : raw.Points)
    for (float& f : p) f += 0.0f;  // -0 and +0 alike
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  tbb::parallel_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return raw.Points[a] < raw.Points[b] || (raw.Points[a] == raw.Points[b] && a < b);
  });
  std::vector<uint32_t> first(count);  // the lowest index at each position
  for (size_t k = 0; k < count;) {
    size_t end = k + 1;
    while (end < count && raw.Points[order[end]] == raw.Points[order[k]]) ++end;
    for (size_t j = k; j < end; ++j) first[order[j]] = order[k];
    k = end;
  }
  std::vector<uint32_t>().swap(order);
  std::vector<uint32_t> remap(count);
  out.Points.clear();
  out.Points.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (first[i] == i) {
      remap[i] = uint32_t(out.Points.size());
      out.Points.push_back(raw.Points[i]);
    } else {
      remap[i] = remap[first[i]];
    }
  }
  raw.Points = {};
  out.Triangles.clear();
  out.Triangles.reserve(raw.Triangles.size());
  for (const auto& t : raw.Triangles) {
    const std::array<uint32_t, 3> w{remap[t[0]], remap[t[1]], remap[t[2]]};
    if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) continue;
    out.Triangles.push_back(w);
  }
  raw.Triangles = {};
}

bool MeshUnionHere(const std::vector<Capsule>& items, double voxelMm, double adaptivity,
                   RawMesh& out) {
  const float voxel = static_cast<float>(voxelMm);
  FloatGrid::Ptr grid = FloatGrid::create(static_cast<float>(kBandVoxels * voxelMm));
  grid->setTransform(openvdb::math::Transform::createLinearTransform(voxelMm));
  grid->setGridClass(openvdb::GRID_LEVEL_SET);
  {
    std::vector<IndexCapsule> capsules;
    capsules.reserve(items.size());
    for (const Capsule& c : items) capsules.emplace_back(c, voxelMm);
    RasteriseBlocks(capsules, voxel, *grid);
  }
  openvdb::tools::signedFloodFill(grid->tree());

  std::vector<openvdb::Vec3s> points;
  std::vector<openvdb::Vec3I> triangles;
  std::vector<openvdb::Vec4I> quads;
  openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0, adaptivity, true);
  grid.reset();

  RawMesh split;
  split.Points.reserve(points.size());
  for (const openvdb::Vec3s& p : points) split.Points.push_back({p.x(), p.y(), p.z()});
  split.Triangles.reserve(triangles.size() + 2 * quads.size());
  for (const openvdb::Vec3I& t : triangles) split.Triangles.push_back({t[0], t[1], t[2]});
  for (const openvdb::Vec4I& q : quads) {
    // The shorter diagonal keeps both halves closer to the surface.
    if (SquaredDistance(points[q[0]], points[q[2]]) <=
        SquaredDistance(points[q[1]], points[q[3]])) {
      split.Triangles.push_back({q[0], q[1], q[2]});
      split.Triangles.push_back({q[0], q[2], q[3]});
    } else {
      split.Triangles.push_back({q[0], q[1], q[3]});
      split.Triangles.push_back({q[1], q[2], q[3]});
    }
  }
  std::vector<openvdb::Vec3s>().swap(points);
  std::vector<openvdb::Vec4I>().swap(quads);
  Weld(split, out);
  return true;
}

bool MeshUnion(const std::vector<Capsule>& items, double voxelMm, double adaptivity, size_t threads,
               RawMesh& out) {
  out = RawMesh{};
  try {
    InitialiseOpenVdb();
    tbb::task_arena arena(static_cast<int>(std::max<size_t>(threads, 1)));
    bool meshed = false;
    arena.execute([&] { meshed = MeshUnionHere(items, voxelMm, adaptivity, out); });
    return meshed;
  } catch (const std::bad_alloc&) {
    out = RawMesh{};
    return false;
  }
}

}  // namespace
}  // namespace zelto

// The module's one export (kMesherEntryName); false when memory ran out.
extern "C" bool ZeltoMeshCapsuleUnion(const std::vector<zelto::Capsule>* items, double voxelMm,
                                      double adaptivity, size_t threads, zelto::RawMesh* out) {
  return zelto::MeshUnion(*items, voxelMm, adaptivity, threads, *out);
}
