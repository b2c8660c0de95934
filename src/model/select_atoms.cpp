// Running a parsed selection over a molecule: each step leaves one flag per
// atom on a stack, operators combine the flags below them. Facts that many
// atoms share (the kind of a residue name, the element of a type, whether a
// name id is among the values) are worked out once per name or type, so a
// step costs a table look-up per atom. "within" sorts the atoms it measures
// from into a grid of cells at least the distance wide, so each atom is
// compared with the atoms of the 27 cells around it only, and the atoms
// are measured in pieces side by side on the conversion's threads.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/text.h"
#include "base/threads.h"
#include "model/residues.h"
#include "model/selection.h"

namespace zelto {
namespace {

using Flags = std::vector<uint8_t>;
using AtomList = std::deque<Atom>;

bool SameText(std::string_view a, std::string_view b, bool caseless) {
  return caseless ? EqualIgnoringCase(a, b) : a == b;
}

// For every name id of the model: 1 when its text is one of `words`.
Flags NamesAmong(const Model& model, const std::vector<std::string>& words, bool caseless) {
  Flags among(model.Names.Texts.size(), 0);
  for (size_t id = 1; id < among.size(); ++id)
    for (const std::string& word : words)
      if (SameText(model.Names.Texts[id], word, caseless)) among[id] = 1;
  return among;
}

bool Among(const Flags& among, uint32_t id) {
  return id < among.size() && among[id];
}

bool SameResidue(const Atom& a, const Atom& b) {
  return a.Chain == b.Chain && a.ResidueNumber == b.ResidueNumber &&
         a.InsertionCode == b.InsertionCode && a.ResidueName == b.ResidueName && a.Copy == b.Copy;
}

// What several steps look up, made on first use.
class Facts {
 public:
  Facts(const Model& model, const TypeTable& types) : model_(model), types_(types) {}

  ResidueKind KindOf(const Atom& atom) {
    if (kinds_.empty()) kinds_ = ResidueKindsOfNames(model_);
    return atom.ResidueName < kinds_.size() ? kinds_[atom.ResidueName] : ResidueKind::Other;
  }

  int ElementOf(const Atom& atom) {
    if (!elementsMade_) {
      for (size_t type = 0; type < elements_.size(); ++type)
        elements_[type] = ElementOfName(types_.Names[type]);
      elementsMade_ = true;
    }
    return elements_[atom.TypeIndex];
  }

  // 1 for every atom that is the only atom of its residue (consecutive
  // atoms of one chain, residue number, insertion code, name and assembly
  // copy are one residue).
  const Flags& Alone() {
    if (alone_.empty() && model_.CurrentMolecule) {
      const AtomList& atoms = model_.CurrentMolecule->AtomList;
      alone_.assign(atoms.size(), 1);
      for (size_t i = 1; i < atoms.size(); ++i)
        if (SameResidue(atoms[i - 1], atoms[i])) alone_[i - 1] = alone_[i] = 0;
    }
    return alone_;
  }

 private:
  const Model& model_;
  const TypeTable& types_;
  std::vector<ResidueKind> kinds_;
  std::array<int, kMaxTypeNames> elements_{};
  bool elementsMade_ = false;
  Flags alone_;
};

template <typename Test>
Flags EachAtom(const AtomList& atoms, Test test) {
  Flags flags(atoms.size());
  for (size_t i = 0; i < atoms.size(); ++i) flags[i] = test(i, atoms[i]) ? 1 : 0;
  return flags;
}

bool InRanges(const std::vector<ResidueNumberRange>& ranges, const Atom& atom) {
  for (const ResidueNumberRange& range : ranges) {
    if (atom.ResidueNumber < range.First || atom.ResidueNumber > range.Last) continue;
    if (range.InsertionCode == 0 || LowerCase(range.InsertionCode) == LowerCase(atom.InsertionCode))
      return true;
  }
  return false;
}

// The positions of the atoms flagged in `from`, sorted into cubic cells
// and kept side by side in cell order, so that a query reads each cell's
// positions from one stretch of memory.
class CellGrid {
 public:
  using Point = std::array<int64_t, 3>;

  CellGrid(const AtomList& atoms, const Flags& from, double reach) {
    std::vector<Point> members;
    for (size_t i = 0; i < atoms.size(); ++i)
      if (from[i]) members.push_back(Position(atoms[i]));
    if (members.empty()) return;
    low_ = {INT64_MAX, INT64_MAX, INT64_MAX};
    Point high = {INT64_MIN, INT64_MIN, INT64_MIN};
    for (const Point& p : members)
      for (int axis = 0; axis < 3; ++axis) {
        low_[axis] = std::min(low_[axis], p[axis]);
        high[axis] = std::max(high[axis], p[axis]);
      }
    // Cells at least the reach wide, widened while the grid would have many
    // more cells than atoms (a few atoms far apart).
    cell_ = std::max<int64_t>(1, int64_t(std::ceil(reach)));
    const uint64_t limit = std::max<uint64_t>(4096, 2 * uint64_t(members.size()));
    for (;;) {
      uint64_t cells = 1;
      for (int axis = 0; axis < 3; ++axis) {
        size_[axis] = (high[axis] - low_[axis]) / cell_ + 1;
        cells = size_[axis] > int64_t(limit) ? limit + 1 : cells * uint64_t(size_[axis]);
        if (cells > limit) break;
      }
      if (cells <= limit) break;
      cell_ *= 2;
    }
    // Counting sort of the members by cell.
    start_.assign(size_t(size_[0] * size_[1] * size_[2]) + 1, 0);
    std::vector<uint32_t> cellOf(members.size());
    for (size_t m = 0; m < members.size(); ++m) {
      cellOf[m] = uint32_t(Index(CellOf(members[m])));
      ++start_[cellOf[m] + 1];
    }
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    points_.resize(members.size());
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t m = 0; m < members.size(); ++m) points_[fill[cellOf[m]]++] = members[m];
  }

  // Whether an atom lies within `reach` model units of a member.
  bool Near(const Atom& atom, double reachSquared) const {
    if (points_.empty()) return false;
    const Point p = Position(atom);
    const Point c = CellOf(p);
    Point from{}, to{};
    for (int axis = 0; axis < 3; ++axis) {
      if (c[axis] < -1 || c[axis] > size_[axis]) return false;
      from[axis] = std::max<int64_t>(0, c[axis] - 1);
      to[axis] = std::min<int64_t>(size_[axis] - 1, c[axis] + 1);
    }
    for (int64_t z = from[2]; z <= to[2]; ++z)
      for (int64_t y = from[1]; y <= to[1]; ++y) {
        // The cells of one row are one stretch of the sorted points.
        const int64_t row = Index({0, y, z});
        const uint32_t begin = start_[size_t(row + from[0])], end = start_[size_t(row + to[0] + 1)];
        for (uint32_t k = begin; k < end; ++k) {
          const Point& q = points_[k];
          const double dx = double(p[0] - q[0]), dy = double(p[1] - q[1]), dz = double(p[2] - q[2]);
          if (dx * dx + dy * dy + dz * dz <= reachSquared) return true;
        }
      }
    return false;
  }

 private:
  static Point Position(const Atom& atom) { return {atom.X, atom.Y, atom.Z}; }

  static int64_t FloorDivide(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
  }

  Point CellOf(const Point& p) const {
    return {FloorDivide(p[0] - low_[0], cell_), FloorDivide(p[1] - low_[1], cell_),
            FloorDivide(p[2] - low_[2], cell_)};
  }

  int64_t Index(const Point& c) const { return (c[2] * size_[1] + c[1]) * size_[0] + c[0]; }

  std::vector<Point> points_;
  Point low_{}, size_{};
  int64_t cell_ = 1;
  std::vector<uint32_t> start_;
};

// Atoms enough for a piece of "within" to be worth a thread of its own.
constexpr size_t kWithinPiece = 1 << 15;

Flags Within(const AtomList& atoms, const Flags& from, double angstrom) {
  const double reach = angstrom * kUnitsPerAngstrom;
  const CellGrid grid(atoms, from, reach);
  const double reachSquared = reach * reach;
  Flags flags(atoms.size());
  const size_t pieces =
      std::min(ConversionThreads(), std::max<size_t>(1, atoms.size() / kWithinPiece));
  RunPieces(pieces, [&](size_t piece) {
    const size_t begin = atoms.size() * piece / pieces, end = atoms.size() * (piece + 1) / pieces;
    for (size_t i = begin; i < end; ++i)
      flags[i] = (from[i] || grid.Near(atoms[i], reachSquared)) ? 1 : 0;
  });
  return flags;
}

Flags Leaf(const Model& model, Facts& facts, const SelectionStep& step) {
  const AtomList& atoms = model.CurrentMolecule->AtomList;
  switch (step.Op) {
    case SelectionOp::All:
      return Flags(atoms.size(), 1);
    case SelectionOp::Protein:
      return EachAtom(
          atoms, [&](size_t, const Atom& a) { return facts.KindOf(a) == ResidueKind::AminoAcid; });
    case SelectionOp::Nucleic:
      return EachAtom(
          atoms, [&](size_t, const Atom& a) { return facts.KindOf(a) == ResidueKind::Nucleotide; });
    case SelectionOp::Polymer:
      return EachAtom(atoms, [&](size_t, const Atom& a) {
        const ResidueKind kind = facts.KindOf(a);
        return kind == ResidueKind::AminoAcid || kind == ResidueKind::Nucleotide;
      });
    case SelectionOp::Water:
      return EachAtom(atoms,
                      [&](size_t, const Atom& a) { return facts.KindOf(a) == ResidueKind::Water; });
    case SelectionOp::Ion:
    case SelectionOp::Ligand: {
      const Flags& alone = facts.Alone();
      const bool ion = step.Op == SelectionOp::Ion;
      return EachAtom(atoms, [&](size_t i, const Atom& a) {
        return facts.KindOf(a) == ResidueKind::Other && (alone[i] != 0) == ion;
      });
    }
    case SelectionOp::Hydrogen:
      return EachAtom(atoms,
                      [&](size_t, const Atom& a) { return facts.ElementOf(a) == kHydrogen; });
    case SelectionOp::Chain: {
      const Flags among = NamesAmong(model, step.Words, false);
      return EachAtom(atoms, [&](size_t, const Atom& a) { return Among(among, a.Chain); });
    }
    case SelectionOp::ResidueName: {
      const Flags among = NamesAmong(model, step.Words, true);
      return EachAtom(atoms, [&](size_t, const Atom& a) { return Among(among, a.ResidueName); });
    }
    case SelectionOp::AtomName: {
      const Flags among = NamesAmong(model, step.Words, true);
      return EachAtom(atoms, [&](size_t, const Atom& a) { return Among(among, a.AtomName); });
    }
    case SelectionOp::ResidueNumber:
      return EachAtom(atoms, [&](size_t, const Atom& a) {
        return HasArchiveData(a) && InRanges(step.Numbers, a);
      });
    case SelectionOp::Element: {
      std::array<uint8_t, kElementCount> wanted{};
      for (int element : step.Elements) wanted[size_t(element)] = 1;
      return EachAtom(atoms, [&](size_t, const Atom& a) {
        const int element = facts.ElementOf(a);
        return element >= 0 && element < kElementCount && wanted[size_t(element)];
      });
    }
    default:
      return Flags(atoms.size(), 0);
  }
}

}  // namespace

std::vector<uint8_t> SelectAtoms(const Model& model, const TypeTable& types,
                                 const Selection& selection) {
  if (!model.CurrentMolecule) return {};
  const AtomList& atoms = model.CurrentMolecule->AtomList;
  Facts facts(model, types);
  std::vector<Flags> stack;
  for (const SelectionStep& step : selection.Steps) {
    const size_t operands = step.Op == SelectionOp::And || step.Op == SelectionOp::Or       ? 2
                            : step.Op == SelectionOp::Not || step.Op == SelectionOp::Within ? 1
                                                                                            : 0;
    if (stack.size() < operands) return Flags(atoms.size(), 0);
    switch (step.Op) {
      case SelectionOp::Not:
        for (uint8_t& flag : stack.back()) flag ^= 1;
        break;
      case SelectionOp::Within:
        stack.back() = Within(atoms, stack.back(), step.Distance);
        break;
      case SelectionOp::And:
      case SelectionOp::Or: {
        Flags right = std::move(stack.back());
        stack.pop_back();
        Flags& left = stack.back();
        const bool both = step.Op == SelectionOp::And;
        for (size_t i = 0; i < left.size(); ++i)
          left[i] = both ? (left[i] & right[i]) : (left[i] | right[i]);
        break;
      }
      default:
        stack.push_back(Leaf(model, facts, step));
        break;
    }
  }
  // A program from ParseSelection leaves exactly one set of flags; anything
  // else (a hand-made program) selects nothing rather than guessing.
  if (stack.size() != 1) return Flags(atoms.size(), 0);
  return std::move(stack.back());
}

AtomFilter FilterAtoms(const Model& model, const TypeTable& types, std::string_view selection,
                       bool hideWater) {
  AtomFilter filter;
  const bool everyAtom = Trim(selection).empty();
  if ((everyAtom && !hideWater) || !model.CurrentMolecule) return filter;
  if (everyAtom) {
    filter.Shown.assign(model.CurrentMolecule->AtomList.size(), 1);
  } else {
    const ParsedSelection parsed = ParseSelection(selection);
    if (!parsed.Ok()) {
      filter.Error = SelectionErrorText(selection, *parsed.Error);
      return filter;
    }
    filter.Shown = SelectAtoms(model, types, parsed.Value);
    if (CountSelected(filter.Shown) == 0) {
      filter.Error = SelectionMatchesNothingText(selection);
      return filter;
    }
  }
  if (hideWater) {
    Selection water;
    water.Steps.resize(1);
    water.Steps[0].Op = SelectionOp::Water;
    const Flags isWater = SelectAtoms(model, types, water);
    for (size_t i = 0; i < filter.Shown.size(); ++i) filter.Shown[i] &= uint8_t(isWater[i] ^ 1);
    if (CountSelected(filter.Shown) == 0)
      filter.Error = everyAtom ? std::string("every atom is water, and water is hidden")
                               : SelectionMatchesNothingText(selection) + " once water is hidden";
  }
  return filter;
}

}  // namespace zelto
