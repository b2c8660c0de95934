// Cartoon and trace meshes: closed, outward-facing shells with unit normals,
// no triangle cutting another, ribbons turned the way the method promises
// (a helix ribbon wide along its axis, a strand flat in its sheet, an arrow
// at a strand's end), breaks honoured, nucleic acids with a stick per base.
#include "scene/cartoon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/residues.h"
#include "support/test_files.h"
#include "view/loading.h"

namespace zelto {
namespace {

using P3 = std::array<double, 3>;

const std::string kStructure = ZELTO_SOURCE_ROOT "/tests/data/structure";

struct Loaded {
  Model model;
  TypeTable types;
  std::vector<Structure> kinds;
};

std::unique_ptr<Loaded> Load(const std::string& path,
                             StructureSource source = StructureSource::Auto) {
  auto loaded = std::make_unique<Loaded>();
  ViewState view;
  InputScanner input;
  CollectingMessages messages;
  PrepareLoad(loaded->model, view);
  const LoadReport report =
      LoadMolecule(loaded->model, loaded->types, view, input, messages, FormatPdb, path);
  EXPECT_TRUE(report.Ok()) << path;
  loaded->kinds = AssignSecondaryStructure(loaded->model, source).Kinds;
  return loaded;
}

P3 D(const std::array<float, 3>& p) {
  return {double(p[0]), double(p[1]), double(p[2])};
}
P3 Sub(const P3& a, const P3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const P3& a, const P3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
P3 Cross(const P3& a, const P3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Norm(const P3& a) {
  return std::sqrt(Dot(a, a));
}

P3 AtomPosition(const Model& model, size_t atom) {
  const Atom& a = model.CurrentMolecule->AtomList[atom];
  return {a.X / 250.0, a.Y / 250.0, a.Z / 250.0};
}

// The principal axes of a cloud of points, largest spread first.
std::array<P3, 3> PrincipalAxes(const std::vector<P3>& points) {
  P3 mean{0, 0, 0};
  for (const P3& p : points)
    for (int c = 0; c < 3; ++c) mean[c] += p[c] / double(points.size());
  double m[3][3] = {};
  for (const P3& p : points)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += (p[i] - mean[i]) * (p[j] - mean[j]);
  // Jacobi rotations of the symmetric matrix.
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int sweep = 0; sweep < 50; ++sweep)
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (std::abs(m[p][q]) < 1e-12) continue;
        const double theta = 0.5 * std::atan2(2 * m[p][q], m[q][q] - m[p][p]);
        const double c = std::cos(theta), s = std::sin(theta);
        for (int k = 0; k < 3; ++k) {
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - s * mkq;
          m[k][q] = s * mkp + c * mkq;
        }
        for (int k = 0; k < 3; ++k) {
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - s * mqk;
          m[q][k] = s * mpk + c * mqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  std::array<int, 3> order = {0, 1, 2};
  std::sort(order.begin(), order.end(), [&](int a, int b) { return m[a][a] > m[b][b]; });
  std::array<P3, 3> axes;
  for (int k = 0; k < 3; ++k) axes[k] = {v[0][order[k]], v[1][order[k]], v[2][order[k]]};
  return axes;
}

// The atom `name` of residue `number`.
uint32_t AtomOf(const Model& model, int number, std::string_view name) {
  const auto& atoms = model.CurrentMolecule->AtomList;
  for (uint32_t a = 0; a < atoms.size(); ++a)
    if (atoms[a].ResidueNumber == number && NameText(model, atoms[a].AtomName) == name) return a;
  ADD_FAILURE() << "no " << name << " in residue " << number;
  return 0;
}

uint32_t CalphaOf(const Model& model, int number) {
  return AtomOf(model, number, "CA");
}

P3 Unit(const P3& a) {
  const double n = Norm(a);
  return {a[0] / n, a[1] / n, a[2] / n};
}

// Residue n of a strand: the way the strand runs there (from the C-alpha
// before to the one after) and the way across it in the sheet (its
// carbonyl, without its part along the strand).
struct StrandFrame {
  P3 Along, Across, Normal;
};
StrandFrame StrandFrameAt(const Model& model, int n) {
  StrandFrame frame;
  frame.Along = Unit(Sub(AtomPosition(model, CalphaOf(model, n + 1)),
                         AtomPosition(model, CalphaOf(model, n - 1))));
  const P3 carbonyl =
      Sub(AtomPosition(model, AtomOf(model, n, "O")), AtomPosition(model, AtomOf(model, n, "C")));
  const double along = Dot(carbonyl, frame.Along);
  frame.Across =
      Unit(Sub(carbonyl, {frame.Along[0] * along, frame.Along[1] * along, frame.Along[2] * along}));
  frame.Normal = Cross(frame.Along, frame.Across);
  return frame;
}

// Vertices welded by position: the shell a printer or a mesh checker sees.
std::vector<uint32_t> Welded(const CartoonMesh& mesh) {
  std::map<std::array<float, 3>, uint32_t> ids;
  std::vector<uint32_t> welded(mesh.VertexCount());
  for (size_t v = 0; v < mesh.VertexCount(); ++v)
    welded[v] = ids.try_emplace(mesh.Positions[v], uint32_t(ids.size())).first->second;
  return welded;
}

struct ShellReport {
  size_t Unmatched = 0;   // directed edges without their reverse
  size_t Degenerate = 0;  // triangles with two corners at one place
  size_t Shells = 0;      // connected pieces
};

ShellReport Shells(const CartoonMesh& mesh) {
  ShellReport report;
  const std::vector<uint32_t> w = Welded(mesh);
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  std::vector<uint32_t> parent(mesh.VertexCount());
  for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto find = [&](uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const uint32_t v[3] = {w[mesh.Triangles[3 * t]], w[mesh.Triangles[3 * t + 1]],
                           w[mesh.Triangles[3 * t + 2]]};
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
      ++report.Degenerate;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      ++edges[{v[k], v[(k + 1) % 3]}];
      parent[find(v[k])] = find(v[(k + 1) % 3]);
    }
  }
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    if (reverse == edges.end() || reverse->second != count) report.Unmatched += size_t(count);
  }
  std::set<uint32_t> roots;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) roots.insert(find(w[mesh.Triangles[3 * t]]));
  report.Shells = roots.size();
  return report;
}

// --- triangle-triangle intersection, for the fold check ---

struct Tri {
  P3 V[3];
};

// The segment p-q passes through the inside of triangle t (Moller and
// Trumbore's test; touching an edge or a corner does not count).
bool SegmentCrosses(const P3& p, const P3& q, const Tri& t) {
  constexpr double eps = 1e-6;
  const P3 d = Sub(q, p), e1 = Sub(t.V[1], t.V[0]), e2 = Sub(t.V[2], t.V[0]);
  const P3 h = Cross(d, e2);
  const double det = Dot(e1, h);
  if (std::abs(det) < 1e-14) return false;  // parallel to the triangle's plane
  const double f = 1 / det;
  const P3 s = Sub(p, t.V[0]);
  const double u = f * Dot(s, h);
  const P3 r = Cross(s, e1);
  const double v = f * Dot(d, r), along = f * Dot(e2, r);
  return u > eps && v > eps && u + v < 1 - eps && along > eps && along < 1 - eps;
}

bool Intersect(const Tri& a, const Tri& b) {
  for (int k = 0; k < 3; ++k)
    if (SegmentCrosses(a.V[k], a.V[(k + 1) % 3], b) || SegmentCrosses(b.V[k], b.V[(k + 1) % 3], a))
      return true;
  return false;
}

// The shell (connected piece, by welded corners) of every triangle.
std::vector<uint32_t> ShellOfTriangles(const CartoonMesh& mesh, const std::vector<uint32_t>& w) {
  std::vector<uint32_t> parent(mesh.VertexCount());
  for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto find = [&](uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (size_t t = 0; t < mesh.TriangleCount(); ++t)
    for (int k = 1; k < 3; ++k)
      parent[find(w[mesh.Triangles[3 * t + k]])] = find(w[mesh.Triangles[3 * t]]);
  std::vector<uint32_t> shell(mesh.TriangleCount());
  for (size_t t = 0; t < shell.size(); ++t) shell[t] = find(w[mesh.Triangles[3 * t]]);
  return shell;
}

// Pairs of triangles of one shell that cut through each other and share no
// corner (by position). Separate shells may overlap (a base's stick enters
// the backbone's tube); a shell that folds through itself may not.
size_t Crossings(const CartoonMesh& mesh) {
  const std::vector<uint32_t> w = Welded(mesh);
  const std::vector<uint32_t> shell = ShellOfTriangles(mesh, w);
  const double cell = 1.0;
  std::unordered_map<int64_t, std::vector<uint32_t>> grid;
  auto key = [](int64_t x, int64_t y, int64_t z) {
    return (x * 73856093) ^ (y * 19349663) ^ (z * 83492791);
  };
  std::vector<Tri> tris(mesh.TriangleCount());
  for (uint32_t t = 0; t < tris.size(); ++t) {
    for (int k = 0; k < 3; ++k) tris[t].V[k] = D(mesh.Positions[mesh.Triangles[3 * t + k]]);
    P3 lo = tris[t].V[0], hi = lo;
    for (int k = 1; k < 3; ++k)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], tris[t].V[k][c]);
        hi[c] = std::max(hi[c], tris[t].V[k][c]);
      }
    for (int64_t x = int64_t(std::floor(lo[0] / cell)); x <= int64_t(std::floor(hi[0] / cell)); ++x)
      for (int64_t y = int64_t(std::floor(lo[1] / cell)); y <= int64_t(std::floor(hi[1] / cell));
           ++y)
        for (int64_t z = int64_t(std::floor(lo[2] / cell)); z <= int64_t(std::floor(hi[2] / cell));
             ++z)
          grid[key(x, y, z)].push_back(t);
  }
  std::set<std::pair<uint32_t, uint32_t>> found;
  for (const auto& [cellKey, list] : grid)
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = i + 1; j < list.size(); ++j) {
        const uint32_t a = list[i], b = list[j];
        if (shell[a] != shell[b]) continue;
        bool shared = false;
        for (int k = 0; k < 3 && !shared; ++k)
          for (int m = 0; m < 3 && !shared; ++m)
            shared = w[mesh.Triangles[3 * a + k]] == w[mesh.Triangles[3 * b + m]];
        if (shared || found.count({a, b})) continue;
        if (Intersect(tris[a], tris[b])) found.insert({a, b});
      }
  return found.size();
}

void ExpectSoundMesh(const CartoonMesh& mesh, const std::string& what) {
  ASSERT_EQ(mesh.Normals.size(), mesh.VertexCount()) << what;
  ASSERT_EQ(mesh.Atoms.size(), mesh.VertexCount()) << what;
  size_t backwards = 0, slivers = 0;
  for (size_t v = 0; v < mesh.VertexCount(); ++v) {
    const double length = Norm(D(mesh.Normals[v]));
    ASSERT_NEAR(length, 1.0, 1e-4) << what << " vertex " << v;
    for (float c : mesh.Positions[v]) ASSERT_TRUE(std::isfinite(c)) << what;
  }
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const P3 a = D(mesh.Positions[mesh.Triangles[3 * t]]);
    const P3 b = D(mesh.Positions[mesh.Triangles[3 * t + 1]]);
    const P3 c = D(mesh.Positions[mesh.Triangles[3 * t + 2]]);
    const P3 face = Cross(Sub(b, a), Sub(c, a));
    // A triangle of almost no area (its corners in a line) has no
    // direction of its own: its shading and a printer's slicing are noise.
    if (Norm(face) < 1e-6) {
      ++slivers;
      continue;
    }
    for (int k = 0; k < 3; ++k)
      if (Dot(face, D(mesh.Normals[mesh.Triangles[3 * t + k]])) < -0.25 * Norm(face)) ++backwards;
  }
  // The smooth normals face the way the triangles do: outwards.
  EXPECT_EQ(backwards, 0u) << what;
  EXPECT_EQ(slivers, 0u) << what;
  const ShellReport shells = Shells(mesh);
  EXPECT_EQ(shells.Unmatched, 0u) << what << ": the shells are not closed";
  EXPECT_EQ(shells.Degenerate, 0u) << what << ": triangles with two corners at one place";
}

TEST(Cartoon, CorpusProteinsGiveClosedShellsThatNeverFold) {
  for (const char* file : {"pdb/1ubq.pdb", "pdb/1DRF.pdb", "pdb/1LCD.pdb"}) {
    for (const int variant : {0, 1, 2, 3}) {
      const auto loaded = Load(test_files::CorpusPath(file));
      CartoonStyle style;
      const bool cylinders = variant == 1;
      style.HelixCylinders = cylinders;
      style.Trace = variant == 2;
      if (variant == 3) {  // the coarsest detail, as for a large assembly
        const CartoonDetail coarsest = CartoonDetailFor(SIZE_MAX);
        style.Samples = coarsest.Samples;
        style.Sides = coarsest.Sides;
      }
      const std::vector<CartoonMesh> meshes = BuildCartoon(loaded->model, loaded->kinds, style);
      ASSERT_FALSE(meshes.empty()) << file;
      for (const CartoonMesh& mesh : meshes) {
        const std::string what = std::string(file) + " chain " +
                                 std::string(NameText(loaded->model, mesh.Chain)) + " variant " +
                                 std::to_string(variant);
        ExpectSoundMesh(mesh, what);
        EXPECT_EQ(Crossings(mesh), 0u) << what << ": triangles cut through each other";
      }
    }
  }
}

// The vertices of one residue's piece of the cartoon.
std::vector<P3> PieceOf(const CartoonMesh& mesh, uint32_t atom) {
  std::vector<P3> points;
  for (size_t v = 0; v < mesh.VertexCount(); ++v)
    if (mesh.Atoms[v] == atom) points.push_back(D(mesh.Positions[v]));
  return points;
}

// The extent of points along a unit direction.
double Extent(const std::vector<P3>& points, const P3& direction) {
  double lo = 1e30, hi = -1e30;
  for (const P3& p : points) {
    lo = std::min(lo, Dot(p, direction));
    hi = std::max(hi, Dot(p, direction));
  }
  return hi - lo;
}

// A flat ribbon's piece of one residue is a slab: its least spread is
// across the slab, the direction its broad faces look.
P3 FaceDirection(const CartoonMesh& mesh, uint32_t atom) {
  return PrincipalAxes(PieceOf(mesh, atom))[2];
}

// A helix ribbon lies along the helix axis (its carbonyls point that way)
// and faces outwards: each residue's slab looks away from the axis, at
// right angles to it. A ribbon turned a quarter round (its width from the
// axis outwards, as a frame that ignores the carbonyls gives) looks along
// the axis instead.
TEST(Cartoon, HelixRibbonFacesOutwards) {
  const auto loaded = Load(kStructure + "/alpha-helix.pdb");
  const std::vector<CartoonMesh> meshes = BuildCartoon(loaded->model, loaded->kinds, {});
  ASSERT_EQ(meshes.size(), 1u);
  std::vector<P3> calphas;
  for (int n = 1; n <= 20; ++n)
    calphas.push_back(AtomPosition(loaded->model, CalphaOf(loaded->model, n)));
  const P3 axis = PrincipalAxes(calphas)[0];
  P3 centre{0, 0, 0};
  for (const P3& p : calphas)
    for (int c = 0; c < 3; ++c) centre[c] += p[c] / double(calphas.size());
  for (int n = 5; n <= 16; ++n) {
    const P3 face = FaceDirection(meshes[0], CalphaOf(loaded->model, n));
    const P3 out = Sub(calphas[size_t(n - 1)], centre);
    const P3 radial =
        Sub(out, {axis[0] * Dot(out, axis), axis[1] * Dot(out, axis), axis[2] * Dot(out, axis)});
    EXPECT_LT(std::abs(Dot(face, axis)), 0.3) << "residue " << n;
    EXPECT_GT(std::abs(Dot(face, radial)) / Norm(radial), 0.9) << "residue " << n;
  }
  ExpectSoundMesh(meshes[0], "alpha helix");
}

// A strand lies flat in its sheet: each residue's slab looks across the
// plane of its carbonyl and the strand's run (a twisted sheet turns it
// residue by residue). The last residue is an arrow's head, across the
// strand as wide as the arrow, where the strand's body is as wide as the
// strand.
TEST(Cartoon, StrandsLieInTheirSheetAndEndInArrows) {
  const auto loaded = Load(kStructure + "/hairpin.pdb");
  const Model& model = loaded->model;
  const std::vector<CartoonMesh> meshes = BuildCartoon(model, loaded->kinds, {});
  ASSERT_EQ(meshes.size(), 1u);
  std::string letters;
  for (Structure k : loaded->kinds) letters += StructureLetter(k);
  ASSERT_EQ(letters, "-EEEEE-TTS-EEEEE-");
  for (int n : {3, 4, 5, 13, 14, 15}) {
    const StrandFrame frame = StrandFrameAt(model, n);
    EXPECT_GT(std::abs(Dot(FaceDirection(meshes[0], CalphaOf(model, n)), frame.Normal)), 0.9)
        << "residue " << n;
  }
  const CartoonStyle style;
  for (const auto& [head, body] : {std::pair{6, 4}, std::pair{16, 14}}) {
    const double headWidth =
        Extent(PieceOf(meshes[0], CalphaOf(model, head)), StrandFrameAt(model, head).Across);
    const double bodyWidth =
        Extent(PieceOf(meshes[0], CalphaOf(model, body)), StrandFrameAt(model, body).Across);
    // A residue's piece is a residue long: along it the twisted sheet
    // turns the width a little and the spline moves aside by a few tenths,
    // so the piece spans a little more than the section's width. The arrow
    // is 1.4 A wider than the strand.
    EXPECT_NEAR(bodyWidth, 2 * style.StrandHalfWidth, 0.5) << "strand at " << body;
    EXPECT_GT(headWidth, bodyWidth + 0.7) << "arrow at " << head;
  }
  ExpectSoundMesh(meshes[0], "hairpin");
}

// A gap in the chain ends the tube: two shells, none across the gap; a
// residue hidden by the selection makes a gap too.
TEST(Cartoon, ChainBreaksEndTheTube) {
  // 1UBQ's file lacks residue 68 (C-alpha atoms 67 and 69 are 6 A apart).
  const auto whole = Load(test_files::CorpusPath("pdb/1ubq.pdb"));
  const std::vector<CartoonMesh> wholeMeshes = BuildCartoon(whole->model, whole->kinds, {});
  ASSERT_EQ(wholeMeshes.size(), 1u);
  EXPECT_EQ(Shells(wholeMeshes[0]).Shells, 2u);
  std::string text = test_files::ReadFile(test_files::CorpusPath("pdb/1ubq.pdb"));
  std::string cut;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const bool gap = line.starts_with("ATOM") && std::stoi(line.substr(22, 4)) >= 30 &&
                     std::stoi(line.substr(22, 4)) <= 32;
    if (!gap) cut += line + "\n";
  }
  test_files::TempFile file(cut, "gap.pdb");
  const auto loaded = Load(file.Path());
  const std::vector<CartoonMesh> meshes = BuildCartoon(loaded->model, loaded->kinds, {});
  ASSERT_EQ(meshes.size(), 1u);
  // With a gap cut at 30-32 too, the tube is in three pieces.
  EXPECT_EQ(Shells(meshes[0]).Shells, 3u);
  // No vertex lies in the gap, farther than a ribbon's width from every
  // C-alpha atom that is there.
  for (const auto& p : meshes[0].Positions) {
    double nearest = 1e9;
    for (const Residue& r : loaded->model.Residues)
      for (uint32_t a = r.FirstAtom; a < r.FirstAtom + r.AtomCount; ++a)
        if (NameText(loaded->model, loaded->model.CurrentMolecule->AtomList[a].AtomName) == "CA")
          nearest = std::min(nearest, Norm(Sub(D(p), AtomPosition(loaded->model, a))));
    ASSERT_LT(nearest, 3.5);
  }
  std::vector<uint8_t> shown(loaded->model.CurrentMolecule->AtomList.size(), 1);
  shown[CalphaOf(loaded->model, 10)] = 0;
  const std::vector<CartoonMesh> hidden = BuildCartoon(loaded->model, loaded->kinds, {}, shown);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(Shells(hidden[0]).Shells, 4u);
}

// A nucleic acid is a tube through its phosphates with a stick to each base.
TEST(Cartoon, NucleicAcidsHaveAStickPerBase) {
  const auto loaded = Load(test_files::CorpusPath("pdb/1LCD.pdb"));
  const std::vector<CartoonMesh> meshes = BuildCartoon(loaded->model, loaded->kinds, {});
  ASSERT_EQ(meshes.size(), 3u);  // chains A (protein), B and C (DNA)
  const std::vector<ResidueKind> kinds = ResidueKindsOfNames(loaded->model);
  for (const CartoonMesh& mesh : meshes) {
    size_t nucleotides = 0;
    for (const Residue& r : loaded->model.Residues)
      if (r.Chain == mesh.Chain && kinds[r.Name] == ResidueKind::Nucleotide) ++nucleotides;
    const std::string chain(NameText(loaded->model, mesh.Chain));
    if (nucleotides == 0) continue;
    EXPECT_EQ(Shells(mesh).Shells, 1 + nucleotides) << chain;
    ExpectSoundMesh(mesh, "chain " + chain);
  }
}

}  // namespace
}  // namespace zelto
