// Shown atoms and bonds as capsules, and their sizing for print.
#include "print/capsules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "model/residues.h"
#include "print/format_number.h"

namespace zelto {

namespace {

struct PointHash {
  size_t operator()(const ModelPoint& p) const {
    uint64_t h = static_cast<uint32_t>(p.X);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(p.Y);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(p.Z);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Turned by the view rotation, in the scene axes of the 3DS export (x, z, -y
// of the turned model axes), in Angstrom.
Point3d ScenePoint(const Matrix3& rotation, ModelPoint p) {
  Point3d t{};
  for (int i = 0; i < 3; ++i)
    t[i] = rotation[i][0] * p.X + rotation[i][1] * p.Y + rotation[i][2] * p.Z;
  constexpr double kAngstrom = 1.0 / kUnitsPerAngstrom;
  return {t[0] * kAngstrom, t[2] * kAngstrom, -t[1] * kAngstrom};
}

// What holds the shown atoms to the print: the atoms bonded to another,
// and the atoms of water bonded to nothing but water (solvent that would
// fall off the print as a lone atom does).
struct Attachments {
  std::unordered_set<ModelPoint, PointHash> Bonded, Solvent;
};

class ShownCollector {
 public:
  explicit ShownCollector(const Matrix3& rotation) : rotation_(rotation) {}

  void Sphere(ModelPoint centre, uint16_t radius, MaterialId colour) {
    ShownItem item;
    item.A = item.B = ScenePoint(rotation_, centre);
    item.Radius = static_cast<double>(radius) / kUnitsPerAngstrom;
    item.ColourA = item.ColourB = colour;
    item.IsAtom = true;
    items_.push_back(item);
    atomPoints_.push_back(centre);
  }

  void Cylinder(ModelPoint first, ModelPoint second, uint16_t radius, MaterialId firstColour,
                MaterialId secondColour) {
    ShownItem item;
    item.A = ScenePoint(rotation_, first);
    item.B = ScenePoint(rotation_, second);
    item.Radius = static_cast<double>(radius) / kUnitsPerAngstrom;
    item.ColourA = firstColour;
    item.ColourB = secondColour;
    items_.push_back(item);
    bondEnds_.emplace_back(first, second);
    for (const ModelPoint& end : {first, second}) {
      double& thickest = bondRadiusAt_[end];
      thickest = std::max(thickest, item.Radius);
    }
  }

  std::vector<ShownItem> Finish(const Attachments& attached) {
    size_t atom = 0, bond = 0;
    for (ShownItem& item : items_) {
      if (!item.IsAtom) {
        const auto& [first, second] = bondEnds_[bond++];
        item.Solvent = attached.Solvent.count(first) && attached.Solvent.count(second);
        continue;
      }
      const ModelPoint& p = atomPoints_[atom++];
      item.Bonded = attached.Bonded.count(p) != 0;
      item.Solvent = attached.Solvent.count(p) != 0;
      if (auto found = bondRadiusAt_.find(p); found != bondRadiusAt_.end())
        item.BondRadius = found->second;
    }
    return std::move(items_);
  }

 private:
  const Matrix3& rotation_;
  std::vector<ShownItem> items_;
  std::vector<ModelPoint> atomPoints_;
  std::vector<std::pair<ModelPoint, ModelPoint>> bondEnds_;
  std::unordered_map<ModelPoint, double, PointHash> bondRadiusAt_;
};

// Atoms the molecule bonds to another atom that is shown, whatever the
// bonds' display: in spacefill the bonds are not drawn, but the spheres of
// bonded atoms overlap and hold together. Of those, the atoms of water
// that are bonded to water alone.
Attachments AttachmentsOf(const Scene& scene) {
  Attachments attached;
  const std::vector<ResidueKind> kinds = ResidueKindsOfNames(*scene.Source);
  auto isWater = [&](const Atom& atom) {
    return atom.ResidueName < kinds.size() && kinds[atom.ResidueName] == ResidueKind::Water;
  };
  std::unordered_set<ModelPoint, PointHash> heldByOthers;
  for (const Bond& bond : scene.Source->CurrentMolecule->BondList) {
    if (!bond.First || !bond.Second) continue;
    if (!scene.AtomShown[bond.First->Index] || !scene.AtomShown[bond.Second->Index]) continue;
    const ModelPoint a{bond.First->X, bond.First->Y, bond.First->Z};
    const ModelPoint b{bond.Second->X, bond.Second->Y, bond.Second->Z};
    if (a == b) continue;
    attached.Bonded.insert(a);
    attached.Bonded.insert(b);
    const bool waterA = isWater(*bond.First), waterB = isWater(*bond.Second);
    if (waterA && waterB) {
      attached.Solvent.insert(a);
      attached.Solvent.insert(b);
    } else {
      if (waterA) heldByOthers.insert(a);
      if (waterB) heldByOthers.insert(b);
    }
  }
  for (const ModelPoint& p : heldByOthers) attached.Solvent.erase(p);
  return attached;
}

double Dot(const Point3d& a, const Point3d& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Point3d Minus(const Point3d& a, const Point3d& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Capsules at `mmPerAngstrom`, thickened to `minRadius`.
SizedCapsules Scaled(const std::vector<ShownItem>& shown, double mmPerAngstrom, double minRadius,
                     bool keepUnbonded) {
  SizedCapsules sized;
  sized.MmPerAngstrom = mmPerAngstrom;
  sized.Items.reserve(shown.size());
  // Water around a molecule is solvent; water alone is the molecule.
  const bool solute = std::any_of(shown.begin(), shown.end(), [](const ShownItem& item) {
    return !item.Solvent && (item.Bonded || !item.IsAtom);
  });
  for (const ShownItem& item : shown) {
    if (item.IsAtom && !item.Bonded && !keepUnbonded) {
      ++sized.LeftOutAtoms;
      continue;
    }
    if (item.Solvent && solute && !keepUnbonded) {
      sized.LeftOutWater += item.IsAtom;
      continue;
    }
    Capsule c;
    for (int i = 0; i < 3; ++i) {
      c.A[i] = item.A[i] * mmPerAngstrom;
      c.B[i] = item.B[i] * mmPerAngstrom;
    }
    const double radius = item.Radius * mmPerAngstrom;
    // An atom is never thinner than the bonds that end in it.
    const double floor = std::max(minRadius, item.BondRadius * mmPerAngstrom);
    c.Radius = std::max(radius, floor);
    if (c.Radius > radius) ++(item.IsAtom ? sized.ThickenedAtoms : sized.ThickenedBonds);
    c.ColourA = item.ColourA;
    c.ColourB = item.ColourB;
    sized.Items.push_back(c);
  }
  return sized;
}

double LongestSide(const std::vector<Capsule>& items) {
  const auto box = CapsuleBounds(items);
  double longest = 0;
  for (int i = 0; i < 3; ++i) longest = std::max(longest, box[1][i] - box[0][i]);
  return longest;
}

}  // namespace

ShownSummary SummariseShown(const Scene& scene) {
  ShownSummary summary;
  if (!scene.HasMolecule()) return summary;
  const SceneCylinders& cylinders = scene.Cylinders;
  summary.Items = cylinders.Count() + scene.Spheres.Count();
  const std::vector<ResidueKind> kinds = ResidueKindsOfNames(*scene.Source);
  const auto& atoms = scene.Source->CurrentMolecule->AtomList;
  auto isWater = [&](uint32_t index) {
    const Atom& atom = atoms[index];
    return atom.ResidueName < kinds.size() && kinds[atom.ResidueName] == ResidueKind::Water;
  };
  auto& box = summary.HeldBondBox;
  for (size_t i = 0; i < cylinders.Count(); ++i) {
    if (isWater(cylinders.FirstAtoms[i]) && isWater(cylinders.SecondAtoms[i])) continue;
    const double r = static_cast<double>(cylinders.Radii[i]) / kUnitsPerAngstrom;
    for (const ModelPoint& end : {cylinders.Firsts[i], cylinders.Seconds[i]}) {
      const Point3d p = ScenePoint(scene.Rotation, end);
      for (int k = 0; k < 3; ++k) {
        box[0][k] = summary.HasHeldBonds ? std::min(box[0][k], p[k] - r) : p[k] - r;
        box[1][k] = summary.HasHeldBonds ? std::max(box[1][k], p[k] + r) : p[k] + r;
      }
      summary.HasHeldBonds = true;
    }
  }
  return summary;
}

std::vector<ShownItem> CollectShownItems(const Scene& scene) {
  if (!scene.HasMolecule()) return {};
  ShownCollector collector(scene.Rotation);
  const SceneCylinders& cylinders = scene.Cylinders;
  for (size_t i = 0; i < cylinders.Count(); ++i)
    collector.Cylinder(cylinders.Firsts[i], cylinders.Seconds[i], cylinders.Radii[i],
                       scene.AtomMaterials[cylinders.FirstAtoms[i]],
                       scene.AtomMaterials[cylinders.SecondAtoms[i]]);
  const SceneSpheres& spheres = scene.Spheres;
  for (size_t i = 0; i < spheres.Count(); ++i)
    collector.Sphere(spheres.Centres[i], spheres.Radii[i], spheres.Materials[i]);
  return collector.Finish(AttachmentsOf(scene));
}

SizedCapsules SizeForPrint(const std::vector<ShownItem>& shown, const PrintOptions& print) {
  const double minRadius = print.MinThicknessMm / 2;
  double scale = print.MmPerAngstrom.value_or(kDefaultMmPerAngstrom);
  SizedCapsules sized;
  if (print.LongestSideMm) {
    // The longest side grows with the scale, but thickening adds a part
    // that does not scale: find the scale by fixed-point steps.
    const double wanted = *print.LongestSideMm;
    const double natural = LongestSide(Scaled(shown, 1.0, 0.0, print.KeepUnbonded).Items);
    scale = natural > 0 ? wanted / natural : 1.0;
    for (int step = 0; step < 60; ++step) {
      sized = Scaled(shown, scale, minRadius, print.KeepUnbonded);
      const double side = LongestSide(sized.Items);
      if (side <= 0 || std::fabs(side - wanted) <= 1e-9 * wanted) break;
      scale *= wanted / side;
    }
    sized = Scaled(shown, scale, minRadius, print.KeepUnbonded);
    const double side = LongestSide(sized.Items);
    if (!sized.Items.empty() && side > wanted * 1.001) {
      sized.Message = "A print of " + FormatMm(wanted) + " mm cannot hold parts of the " +
                      FormatMm(print.MinThicknessMm) + " mm minimum thickness: choose a larger " +
                      std::string(print.Names.Size) + " or a smaller " +
                      std::string(print.Names.MinThickness);
      sized.Items.clear();
    }
    return sized;
  }
  sized = Scaled(shown, scale, minRadius, print.KeepUnbonded);
  return sized;
}

std::optional<double> SmallMoleculeSide(const std::vector<ShownItem>& shown,
                                        const PrintOptions& print) {
  if (print.MmPerAngstrom || print.LongestSideMm) return std::nullopt;
  const SizedCapsules sized =
      Scaled(shown, kDefaultMmPerAngstrom, print.MinThicknessMm / 2, print.KeepUnbonded);
  const double side = LongestSide(sized.Items);
  if (side <= 0 || side >= kSmallPrintMm) return std::nullopt;
  return side;
}

std::array<Point3d, 2> CapsuleBounds(const std::vector<Capsule>& items) {
  if (items.empty()) return {};
  Point3d low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const Capsule& c : items)
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], std::min(c.A[i], c.B[i]) - c.Radius);
      high[i] = std::max(high[i], std::max(c.A[i], c.B[i]) + c.Radius);
    }
  return {low, high};
}

void MoveCapsules(std::vector<Capsule>& items, const Point3d& offset) {
  for (Capsule& c : items)
    for (int i = 0; i < 3; ++i) {
      c.A[i] += offset[i];
      c.B[i] += offset[i];
    }
}

double SummedArea(const std::vector<Capsule>& items) {
  constexpr double kPi = 3.14159265358979323846;
  double area = 0;
  for (const Capsule& c : items) {
    const Point3d d = Minus(c.B, c.A);
    const double length = std::sqrt(Dot(d, d));
    area += 4 * kPi * c.Radius * c.Radius + 2 * kPi * c.Radius * length;
  }
  return area;
}

namespace {

// Where along the axis the point nearest p lies, 0 at A and 1 at B.
double AxisParameter(const Capsule& c, const Point3d& p) {
  const Point3d d = Minus(c.B, c.A);
  const double squared = Dot(d, d);
  if (squared == 0) return 0;
  return std::clamp(Dot(Minus(p, c.A), d) / squared, 0.0, 1.0);
}

}  // namespace

double CapsuleDistance(const Capsule& c, const Point3d& p) {
  const double t = AxisParameter(c, p);
  const Point3d nearest{c.A[0] + t * (c.B[0] - c.A[0]), c.A[1] + t * (c.B[1] - c.A[1]),
                        c.A[2] + t * (c.B[2] - c.A[2])};
  const Point3d off = Minus(p, nearest);
  return std::sqrt(Dot(off, off)) - c.Radius;
}

MaterialId CapsuleColourAt(const Capsule& c, const Point3d& p) {
  return AxisParameter(c, p) < 0.5 ? c.ColourA : c.ColourB;
}

}  // namespace zelto
