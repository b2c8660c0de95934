// Building the printable solid: sizing, the triangle budget, the memory
// estimate, meshing, and the tidy-up that makes the mesh one clean shell.
#include "print/solid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/export_result.h"
#include "base/threads.h"
#include "print/capsules.h"
#include "print/format_number.h"
#include "print/level_set.h"
#include "print/pieces.h"

namespace zelto {

namespace {

// Triangles the mesher makes per square millimetre of surface at a 1 mm
// voxel, measured on spheres and capsules: a bound, since the union of
// overlapping capsules has less surface than their sum.
constexpr double kTrianglesPerArea = 2.5;
// Memory of one output triangle along the way: the mesher's points and
// quads, our triangles, vertices, weld table and colours.
constexpr double kBytesPerTriangle = 64;
// Memory of one shown item while the solid is built, before meshing: the
// item, its capsule, its share of the collection's tables, and its cells
// and ends while the pieces and struts are found.
constexpr double kBytesPerShownItem = 320;
// The mesher may merge voxels on nearly flat parts of the surface.
constexpr double kAdaptivity = 0.0;
// A part must be at least this many voxels across.
constexpr double kVoxelsAcrossThinnest = 3.0;
// The radius of a strut where no bond is shown (spacefill): a ball and
// stick bond's, in Angstrom.
constexpr double kStrutAngstrom = 0.16;

SolidResult Refused(SolidStatus status, std::string message) {
  SolidResult result;
  result.Status = status;
  result.Message = std::move(message);
  return result;
}

std::string CheckOptions(const PrintOptions& print) {
  auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  const PrintOptionNames& n = print.Names;
  if (print.MmPerAngstrom && !positive(*print.MmPerAngstrom))
    return std::string(n.Scale) + " must be a positive number";
  if (print.LongestSideMm && !positive(*print.LongestSideMm))
    return std::string(n.Size) + " must be a positive number of millimetres";
  if (print.LongestSideMm && *print.LongestSideMm > kMaxPrintSideMm)
    return std::string(n.Size) + " must be at most " + FormatMm(kMaxPrintSideMm) + " mm (1 m)";
  if (!std::isfinite(print.MinThicknessMm) || print.MinThicknessMm < 0)
    return std::string(n.MinThickness) + " must be zero or a positive number of millimetres";
  if (!positive(print.DetailMm))
    return std::string(n.Detail) + " must be a positive number of millimetres";
  if (print.MaxTriangles < 4) return std::string(n.MaxTriangles) + " must be at least 4";
  return {};
}

double SignedVolume(const SolidMesh& mesh, const std::array<uint32_t, 3>& t) {
  const auto& a = mesh.Vertices[t[0]];
  const auto& b = mesh.Vertices[t[1]];
  const auto& c = mesh.Vertices[t[2]];
  return (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
          double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
          double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
         6;
}

// Outward normals: a closed mesh wound the other way has a negative volume.
void OrientOutward(SolidMesh& mesh) {
  double volume = 0;
  for (const auto& t : mesh.Triangles) volume += SignedVolume(mesh, t);
  if (volume >= 0) return;
  for (auto& t : mesh.Triangles) std::swap(t[1], t[2]);
}

uint32_t Root(std::vector<uint32_t>& parent, uint32_t v) {
  while (parent[v] != v) v = parent[v] = parent[parent[v]];
  return v;
}

// The mesh's shells, each closed: triangles joined through shared vertices.
// A shell of negative volume bounds a cavity inside the solid (spheres of a
// spacefill model enclose some); a further shell of positive volume is a
// loose piece.
struct Shells {
  std::vector<uint32_t> OfTriangle;  // shell number of each triangle
  std::vector<double> Volume;        // by shell number
};

Shells FindShells(const SolidMesh& mesh) {
  std::vector<uint32_t> parent(mesh.Vertices.size());
  for (uint32_t v = 0; v < parent.size(); ++v) parent[v] = v;
  for (const auto& t : mesh.Triangles) {
    const uint32_t a = Root(parent, t[0]);
    parent[Root(parent, t[1])] = a;
    parent[Root(parent, t[2])] = a;
  }
  Shells shells;
  std::vector<uint32_t>& numberOf = parent;  // each root's shell number, once the roots are known
  for (uint32_t v = 0; v < parent.size(); ++v) parent[v] = Root(parent, v);
  std::vector<uint32_t> shellOfRoot(parent.size(), UINT32_MAX);
  shells.OfTriangle.reserve(mesh.Triangles.size());
  for (const auto& t : mesh.Triangles) {
    uint32_t& shell = shellOfRoot[numberOf[t[0]]];
    if (shell == UINT32_MAX) {
      shell = uint32_t(shells.Volume.size());
      shells.Volume.push_back(0);
    }
    shells.OfTriangle.push_back(shell);
    shells.Volume[shell] += SignedVolume(mesh, t);
  }
  return shells;
}

// Cavities are filled (their shells dropped): a printer cannot clean them
// out and they only weaken the print. Every other shell is a piece that was
// meant to be printed (pieces are decided before meshing). Returns the
// shells kept.
uint32_t FillCavities(SolidMesh& mesh) {
  const Shells shells = FindShells(mesh);
  uint32_t kept = 0;
  std::vector<bool> keep(shells.Volume.size());
  for (uint32_t s = 0; s < keep.size(); ++s) {
    keep[s] = shells.Volume[s] > 0;
    kept += keep[s];
  }
  std::vector<uint32_t> remap(mesh.Vertices.size(), UINT32_MAX);
  std::vector<std::array<float, 3>> vertices;
  size_t count = 0;
  for (size_t t = 0; t < mesh.Triangles.size(); ++t) {
    if (!keep[shells.OfTriangle[t]]) continue;
    auto triangle = mesh.Triangles[t];
    for (uint32_t& v : triangle) {
      if (remap[v] == UINT32_MAX) {
        remap[v] = uint32_t(vertices.size());
        vertices.push_back(mesh.Vertices[v]);
      }
      v = remap[v];
    }
    mesh.Triangles[count++] = triangle;
  }
  mesh.Triangles.resize(count);
  mesh.Vertices = std::move(vertices);
  return kept;
}

// Each triangle takes the colour of the capsule half its centre lies on:
// the capsule nearest to it, found through a grid of cells.
void ColourTriangles(const std::vector<Capsule>& items, double tolerance, SolidMesh& mesh) {
  double cell = 0;
  for (const Capsule& c : items) cell = std::max(cell, 2 * c.Radius);
  cell = std::max(cell, 1e-3);
  const auto box = CapsuleBounds(items);
  auto cellOf = [&](double v, int axis) {
    return static_cast<int64_t>(std::floor((v - box[0][axis]) / cell));
  };
  auto keyOf = [](int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x & 0x1FFFFF) << 42) |
           (static_cast<uint64_t>(y & 0x1FFFFF) << 21) | static_cast<uint64_t>(z & 0x1FFFFF);
  };
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const Capsule& c = items[i];
    int64_t low[3], high[3];
    for (int a = 0; a < 3; ++a) {
      low[a] = cellOf(std::min(c.A[a], c.B[a]) - c.Radius - tolerance, a);
      high[a] = cellOf(std::max(c.A[a], c.B[a]) + c.Radius + tolerance, a);
    }
    for (int64_t x = low[0]; x <= high[0]; ++x)
      for (int64_t y = low[1]; y <= high[1]; ++y)
        for (int64_t z = low[2]; z <= high[2]; ++z) cells[keyOf(x, y, z)].push_back(i);
  }
  mesh.TriangleColours.resize(mesh.Triangles.size());
  auto colour = [&](size_t t) {
    Point3d centre{};
    for (uint32_t v : mesh.Triangles[t])
      for (int a = 0; a < 3; ++a) centre[a] += mesh.Vertices[v][a] / 3.0;
    const Capsule* nearest = &items.front();
    double best = HUGE_VAL;
    auto found =
        cells.find(keyOf(cellOf(centre[0], 0), cellOf(centre[1], 1), cellOf(centre[2], 2)));
    if (found != cells.end())
      for (uint32_t i : found->second) {
        const double d = CapsuleDistance(items[i], centre);
        if (d < best) best = d, nearest = &items[i];
      }
    mesh.TriangleColours[t] = CapsuleColourAt(*nearest, centre);
  };
  // Each triangle on its own: in pieces side by side.
  const size_t count = mesh.Triangles.size();
  const size_t pieces = std::min(ConversionThreads(), count / 4096 + 1);
  RunPieces(pieces, [&](size_t piece) {
    for (size_t t = count * piece / pieces; t < count * (piece + 1) / pieces; ++t) colour(t);
  });
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return FormatCount(n) + " " + (n == 1 ? one : many);
}

void AddSizingNotes(const SizedCapsules& sized, const PrintOptions& print,
                    std::optional<double> smallSide, SolidReport& report) {
  if (smallSide)
    report.Notes.push_back("A small molecule: printed " + FormatMm(kSmallMoleculePrintMm) +
                           " mm long at " + FormatMm(sized.MmPerAngstrom) +
                           " mm per Angstrom, not " + FormatMm(*smallSide) + " mm at " +
                           FormatMm(kDefaultMmPerAngstrom) + " mm per Angstrom (" +
                           std::string(print.Names.Scale) + " " + FormatMm(kDefaultMmPerAngstrom) +
                           " keeps that scale)");
  else if (print.LongestSideMm)
    report.Notes.push_back("Scale for a longest side of " + FormatMm(*print.LongestSideMm) +
                           " mm: " + FormatMm(sized.MmPerAngstrom) + " mm per Angstrom");
  if (sized.ThickenedBonds)
    report.Notes.push_back("Thickened " + Plural(sized.ThickenedBonds, "bond", "bonds") +
                           " to the minimum thickness of " + FormatMm(print.MinThicknessMm) +
                           " mm (" + std::string(print.Names.MinThickness) + ")");
  if (sized.ThickenedAtoms)
    report.Notes.push_back("Thickened " + Plural(sized.ThickenedAtoms, "atom", "atoms") +
                           " to the minimum thickness or to their bonds");
  if (sized.LeftOutAtoms)
    report.Notes.push_back("Left out " +
                           Plural(sized.LeftOutAtoms, "unbonded atom", "unbonded atoms") +
                           ", which would fall off the print (" +
                           std::string(print.Names.KeepUnbonded) + " keeps them)");
  if (sized.LeftOutWater)
    report.Notes.push_back("Left out " + Plural(sized.LeftOutWater, "atom", "atoms") +
                           " of water molecules bonded to nothing else, which would fall off "
                           "the print (" +
                           std::string(print.Names.KeepUnbonded) + " keeps them)");
}

void AddPieceNotes(const PrintOptions& print, double strutMm, SolidReport& report) {
  if (report.Pieces < 2) return;
  const std::string parts(print.Names.Parts);
  if (print.Parts == PrintParts::Separate)
    report.Notes.push_back("Printed " + Plural(report.Pieces, "piece", "pieces") +
                           " that do not touch as separate parts (" + parts + " separate)");
  else
    report.Notes.push_back("Joined " + Plural(report.Pieces, "piece", "pieces") +
                           " that do not touch with " + Plural(report.Struts, "strut", "struts") +
                           " " + FormatMm(strutMm) + " mm thick (" + parts +
                           " separate prints them apart)");
}

// Struts are as thin as the thinnest bond, and never thinner than a
// printer can make them.
double StrutRadius(const SizedCapsules& sized, const PrintOptions& print) {
  double thinnestBond = HUGE_VAL;
  for (const Capsule& c : sized.Items)
    if (c.A != c.B) thinnestBond = std::min(thinnestBond, c.Radius);
  if (thinnestBond == HUGE_VAL) thinnestBond = kStrutAngstrom * sized.MmPerAngstrom;
  return std::max(thinnestBond, print.MinThicknessMm / 2);
}

std::string MemoryRefusal(double bytes) {
  return "The solid would need about " + FormatCount(uint64_t(bytes / (1 << 20))) +
         " MB of memory, more than " + FormatCount(kSolidMemoryLimit >> 20) + " MB: ";
}

// A print that cannot be made, told from a pass that gathers nothing: the
// shown bonds alone pass 1 m at the scale asked for, or the shown items
// alone pass the memory limit. Built otherwise (nothing refused yet).
SolidResult RefuseEarly(const Scene& scene, const PrintOptions& print) {
  const ShownSummary summary = SummariseShown(scene);
  if (summary.HasHeldBonds && !print.LongestSideMm) {
    const double scale = print.MmPerAngstrom.value_or(kDefaultMmPerAngstrom);
    double longest = 0;
    for (int i = 0; i < 3; ++i)
      longest = std::max(longest, summary.HeldBondBox[1][i] - summary.HeldBondBox[0][i]);
    if (longest * scale > kMaxPrintSideMm)
      return Refused(SolidStatus::TooLarge,
                     "The print would be at least " + FormatMm(longest * scale) +
                         " mm on its longest side, more than 1 m: choose a smaller " +
                         std::string(print.Names.Scale) + " or a " + std::string(print.Names.Size));
  }
  const double bytes = kBytesPerShownItem * double(summary.Items);
  if (bytes > double(kSolidMemoryLimit))
    return Refused(SolidStatus::OutOfMemory,
                   MemoryRefusal(bytes) + "its " + FormatCount(summary.Items) +
                       " atoms and bonds are too many to print at once; hide some of them "
                       "(the hydrogens, say)");
  return {};
}

}  // namespace

namespace {

// One sizing and meshing of the shown items: the welded, outward, one-shell
// mesh and what it took, or a refusal.
struct Attempt {
  SolidResult Result;  // Status and Message; its report is filled in later
  SizedCapsules Sized;
  double Voxel = 0;
  uint32_t Pieces = 0, Struts = 0, Shells = 0;
  double StrutMm = 0;
};

Attempt SizeAndMesh(const std::vector<ShownItem>& shown, const PrintOptions& print,
                    SolidMesh& mesh) {
  const PrintOptionNames& n = print.Names;
  Attempt attempt;
  auto refuse = [&](SolidStatus status, std::string message) {
    attempt.Result = Refused(status, std::move(message));
    mesh = SolidMesh{};
    return std::move(attempt);
  };
  attempt.Sized = SizeForPrint(shown, print);
  SizedCapsules& sized = attempt.Sized;
  if (!sized.Message.empty()) return refuse(SolidStatus::BadOption, sized.Message);
  if (sized.Items.empty())
    return refuse(SolidStatus::EmptyScene, "Nothing to print: every shown atom is unbonded (" +
                                               std::string(n.KeepUnbonded) + " prints them)");

  auto box = CapsuleBounds(sized.Items);
  double longest = 0;
  for (int i = 0; i < 3; ++i) longest = std::max(longest, box[1][i] - box[0][i]);
  if (longest > kMaxPrintSideMm)
    return refuse(SolidStatus::TooLarge,
                  "The print would be " + FormatMm(longest) +
                      " mm on its longest side, more than 1 m: choose a smaller " +
                      std::string(n.Scale) + " or a " + std::string(n.Size));
  // Centred over the origin, standing on z = 0.
  MoveCapsules(sized.Items,
               {-(box[0][0] + box[1][0]) / 2, -(box[0][1] + box[1][1]) / 2, -box[0][2]});

  double thinnest = HUGE_VAL;
  for (const Capsule& c : sized.Items) thinnest = std::min(thinnest, 2 * c.Radius);
  // The pieces that do not touch, joined unless asked apart: what is
  // meshed is what is printed. Capsules that overlap by less than the
  // coarsest voxel may mesh apart, and count as apart.
  attempt.StrutMm = 2 * StrutRadius(sized, print);
  double coarsest = std::max(print.DetailMm, thinnest / kVoxelsAcrossThinnest);
  const Pieces pieces = FindPieces(sized.Items, coarsest);
  attempt.Pieces = pieces.Count;
  if (print.Parts == PrintParts::Joined && pieces.Count > 1) {
    std::vector<Capsule> struts = StrutsJoining(sized.Items, pieces, attempt.StrutMm / 2);
    attempt.Struts = uint32_t(struts.size());
    sized.Items.insert(sized.Items.end(), struts.begin(), struts.end());
    coarsest =
        std::max(print.DetailMm, std::min(thinnest, attempt.StrutMm) / kVoxelsAcrossThinnest);
  }
  const double area = SummedArea(sized.Items);
  const double itemBytes = kBytesPerShownItem * double(shown.size());
  const double budget = static_cast<double>(print.MaxTriangles);
  auto predicted = [&](double voxel) { return kTrianglesPerArea * area / (voxel * voxel); };

  // Start where the bound on the triangle count meets the budget, then
  // refine from the count a mesh really has.
  double voxel = print.DetailMm;
  if (predicted(voxel) > budget)
    voxel = std::min(coarsest, voxel * std::sqrt(predicted(voxel) / budget));
  RawMesh raw, kept;
  double keptVoxel = 0;
  for (int round = 0; round < 8; ++round) {
    const double bytes = itemBytes + double(EstimateGridBytes(area, voxel)) +
                         kBytesPerTriangle * std::min(predicted(voxel), 4 * budget);
    if (bytes > double(kSolidMemoryLimit))
      return refuse(SolidStatus::OutOfMemory, MemoryRefusal(bytes) + "choose a coarser " +
                                                  std::string(n.Detail) + ", fewer " +
                                                  std::string(n.MaxTriangles) + " or a smaller " +
                                                  std::string(n.Scale));
    std::string why;
    const Meshing meshed =
        MeshCapsuleUnion(sized.Items, voxel, kAdaptivity, ConversionThreads(), raw, why);
    if (meshed == Meshing::NoMesher) return refuse(SolidStatus::NoMesher, why);
    if (meshed == Meshing::OutOfMemory)
      return refuse(SolidStatus::OutOfMemory,
                    "Out of memory while meshing the solid: choose a coarser " +
                        std::string(n.Detail) + " or a smaller " + std::string(n.Scale));
    const double count = double(raw.Triangles.size());
    if (count <= budget) {
      kept = std::move(raw);
      keptVoxel = voxel;
      // Far under the budget after coarsening: one finer try.
      const double finer = std::max(print.DetailMm, voxel * std::sqrt(count / (0.9 * budget)));
      if (voxel > print.DetailMm && count < 0.7 * budget && finer < 0.97 * voxel && round < 7) {
        voxel = finer;
        continue;
      }
      break;
    }
    if (keptVoxel > 0) break;  // the finer try was over: keep the coarser mesh
    if (voxel >= coarsest)
      return refuse(SolidStatus::TooManyTriangles,
                    "The surface needs " + FormatCount(uint64_t(count)) +
                        " triangles even at the coarsest detail of " + FormatMm(voxel) +
                        " mm, more than the " + FormatCount(print.MaxTriangles) +
                        " allowed: raise " + std::string(n.MaxTriangles) + " or choose a smaller " +
                        std::string(n.Scale));
    voxel = std::min(coarsest, voxel * std::sqrt(count / budget) * 1.02);
  }
  if (keptVoxel == 0)
    return refuse(SolidStatus::TooManyTriangles,
                  "The surface does not fit " + FormatCount(print.MaxTriangles) +
                      " triangles: raise " + std::string(n.MaxTriangles) + " or choose a coarser " +
                      std::string(n.Detail));

  mesh.Vertices = std::move(kept.Points);
  mesh.Triangles = std::move(kept.Triangles);
  if (mesh.Triangles.empty())
    return refuse(SolidStatus::EmptyScene,
                  "Nothing to print: the shown atoms and bonds are thinner than the " +
                      std::string(n.Detail));
  OrientOutward(mesh);
  attempt.Shells = FillCavities(mesh);
  attempt.Voxel = keptVoxel;
  return attempt;
}

std::array<std::array<float, 3>, 2> MeshBounds(const SolidMesh& mesh) {
  std::array<float, 3> low{HUGE_VALF, HUGE_VALF, HUGE_VALF},
      high{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
  for (const auto& v : mesh.Vertices)
    for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], v[i]), high[i] = std::max(high[i], v[i]);
  return {low, high};
}

// Centred over the origin and standing on z = 0 again once loose pieces
// have gone. Returns the move.
Point3d PlaceOnPlate(SolidMesh& mesh) {
  const auto [low, high] = MeshBounds(mesh);
  const float shift[3] = {-(low[0] + high[0]) / 2, -(low[1] + high[1]) / 2, -low[2]};
  for (auto& v : mesh.Vertices)
    for (int i = 0; i < 3; ++i) v[i] += shift[i];
  return {shift[0], shift[1], shift[2]};
}

}  // namespace

SolidResult BuildSolid(const Scene& scene, const PrintOptions& print, bool wantColours,
                       SolidMesh& mesh) {
  mesh = SolidMesh{};
  if (std::string problem = CheckOptions(print); !problem.empty())
    return Refused(SolidStatus::BadOption, problem);
  if (SolidResult early = RefuseEarly(scene, print); !early.Ok()) return early;

  const std::vector<ShownItem> shown = CollectShownItems(scene);
  if (shown.empty()) return Refused(SolidStatus::EmptyScene, kNothingToExportText);
  PrintOptions sizing = print;
  const std::optional<double> smallSide = SmallMoleculeSide(shown, print);
  if (smallSide) sizing.LongestSideMm = kSmallMoleculePrintMm;
  Attempt attempt = SizeAndMesh(shown, sizing, mesh);
  if (!attempt.Result.Ok()) return attempt.Result;
  SizedCapsules& sized = attempt.Sized;
  MoveCapsules(sized.Items, PlaceOnPlate(mesh));
  if (wantColours) {
    ColourTriangles(sized.Items, 2 * attempt.Voxel, mesh);
    mesh.Materials = scene.Materials;
  }

  SolidResult result;
  SolidReport& report = result.Report;
  report.MmPerAngstrom = sized.MmPerAngstrom;
  report.ThickenedBonds = sized.ThickenedBonds;
  report.ThickenedAtoms = sized.ThickenedAtoms;
  report.LeftOutAtoms = sized.LeftOutAtoms;
  report.LeftOutWater = sized.LeftOutWater;
  report.DetailMm = attempt.Voxel;
  report.Coarsened = attempt.Voxel > print.DetailMm;
  const auto bounds = MeshBounds(mesh);
  for (int i = 0; i < 3; ++i) report.SizeMm[i] = double(bounds[1][i]) - double(bounds[0][i]);
  AddSizingNotes(sized, sizing, smallSide, report);
  report.Pieces = attempt.Pieces;
  report.Struts = attempt.Struts;
  report.Parts = attempt.Shells;
  AddPieceNotes(print, attempt.StrutMm, report);
  if (report.Coarsened)
    report.Notes.push_back("Coarsened the detail from " + FormatMm(print.DetailMm) + " mm to " +
                           FormatMm(attempt.Voxel) + " mm to stay within " +
                           FormatCount(print.MaxTriangles) + " triangles (" +
                           std::string(print.Names.MaxTriangles) + ")");
  return result;
}

std::string DescribeSolid(const SolidReport& report, const SolidMesh& mesh) {
  auto side = [](double mm) { return FormatMm(std::round(mm * 10) / 10); };
  return side(report.SizeMm[0]) + " x " + side(report.SizeMm[1]) + " x " + side(report.SizeMm[2]) +
         " mm, " + FormatCount(mesh.Triangles.size()) + " triangles";
}

}  // namespace zelto
