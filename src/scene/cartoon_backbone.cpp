// The backbone units of a cartoon, from the residue table and atom names.
#include "scene/cartoon_backbone.h"

#include <cmath>
#include <string_view>

#include "model/residues.h"

namespace zelto {

namespace {

CartoonVec PositionOf(const Atom& atom) {
  constexpr double kAngstrom = 1.0 / kUnitsPerAngstrom;
  return {atom.X * kAngstrom, atom.Y * kAngstrom, atom.Z * kAngstrom};
}

double Distance(const CartoonVec& a, const CartoonVec& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Name ids of the atoms a cartoon looks for; UINT32_MAX for a name no atom
// has. Older files write the sugar's primes as stars.
struct AtomNames {
  uint32_t CA, C, O, P, C4, C4Star, N1, N3, N9;

  explicit AtomNames(const Model& model)
      : CA(Id(model, "CA")),
        C(Id(model, "C")),
        O(Id(model, "O")),
        P(Id(model, "P")),
        C4(Id(model, "C4'")),
        C4Star(Id(model, "C4*")),
        N1(Id(model, "N1")),
        N3(Id(model, "N3")),
        N9(Id(model, "N9")) {}

  static uint32_t Id(const Model& model, std::string_view text) {
    const auto found = model.Names.Ids.find(text);
    return found == model.Names.Ids.end() ? UINT32_MAX : found->second;
  }
};

// The first atom of a residue with one of the names, or null.
const Atom* Find(const std::deque<Atom>& atoms, const Residue& residue, uint32_t name,
                 uint32_t other = UINT32_MAX, uint32_t* index = nullptr) {
  for (uint32_t a = residue.FirstAtom; a < residue.FirstAtom + residue.AtomCount; ++a)
    if (atoms[a].AtomName == name || atoms[a].AtomName == other) {
      if (index) *index = a;
      return &atoms[a];
    }
  return nullptr;
}

bool Shown(const std::vector<uint8_t>& shown, uint32_t atom) {
  return shown.empty() || (atom < shown.size() && shown[atom]);
}

// The unit of an amino acid: it has a C-alpha carbon (not the calcium ion
// of a residue CA); the carbonyl gives the guide.
bool AminoAcidUnit(const std::deque<Atom>& atoms, const Residue& residue, const AtomNames& names,
                   BackboneUnit& unit) {
  uint32_t index = 0;
  const Atom* ca = Find(atoms, residue, names.CA, UINT32_MAX, &index);
  if (!ca || residue.AtomCount < 2) return false;
  unit.Atom = index;
  unit.Position = PositionOf(*ca);
  const Atom* c = Find(atoms, residue, names.C);
  const Atom* o = Find(atoms, residue, names.O);
  if (c && o) {
    const CartoonVec pc = PositionOf(*c), po = PositionOf(*o);
    const double length = Distance(pc, po);
    if (length > 1e-6)
      unit.Guide = {(po[0] - pc[0]) / length, (po[1] - pc[1]) / length, (po[2] - pc[2]) / length};
  }
  return true;
}

// The unit of a nucleotide: its phosphate (the first nucleotide of a chain
// often has none: then its C4'), and the base's tip for the stick.
bool NucleotideUnit(const std::deque<Atom>& atoms, const Residue& residue, const AtomNames& names,
                    BackboneUnit& unit) {
  uint32_t index = 0;
  const Atom* p = Find(atoms, residue, names.P, UINT32_MAX, &index);
  if (!p) p = Find(atoms, residue, names.C4, names.C4Star, &index);
  if (!p) return false;
  unit.Atom = index;
  unit.Position = PositionOf(*p);
  unit.Nucleic = true;
  // A purine has an N9; its Watson-Crick edge is at N1, a pyrimidine's at N3.
  const Atom* tip = Find(atoms, residue, Find(atoms, residue, names.N9) ? names.N1 : names.N3);
  if (tip) {
    unit.HasBase = true;
    unit.BaseTip = PositionOf(*tip);
  }
  return true;
}

}  // namespace

std::vector<BackboneSegment> FindBackboneSegments(const Model& model,
                                                  const std::vector<Structure>& kinds,
                                                  const std::vector<uint8_t>& shown) {
  std::vector<BackboneSegment> segments;
  if (!model.CurrentMolecule) return segments;
  const std::deque<Atom>& atoms = model.CurrentMolecule->AtomList;
  const AtomNames names(model);
  const std::vector<ResidueKind> kindOfName = ResidueKindsOfNames(model);
  BackboneSegment current;
  auto close = [&] {
    if (current.Units.size() >= 2) segments.push_back(std::move(current));
    current = BackboneSegment{};
  };
  for (uint32_t r = 0; r < model.Residues.size(); ++r) {
    const Residue& residue = model.Residues[r];
    const ResidueKind kind =
        residue.Name < kindOfName.size() ? kindOfName[residue.Name] : ResidueKind::Other;
    BackboneUnit unit;
    unit.Residue = r;
    unit.Kind = r < kinds.size() ? kinds[r] : Structure::Loop;
    bool found = false;
    if (kind == ResidueKind::Nucleotide)
      found = NucleotideUnit(atoms, residue, names, unit);
    else if (kind != ResidueKind::Water)
      found = AminoAcidUnit(atoms, residue, names, unit);
    if (!found || !Shown(shown, unit.Atom)) {
      close();
      continue;
    }
    if (!current.Units.empty()) {
      const BackboneUnit& last = current.Units.back();
      const bool linked = last.Residue + 1 == r && current.Chain == residue.Chain &&
                          current.Copy == residue.Copy && last.Nucleic == unit.Nucleic &&
                          Distance(last.Position, unit.Position) <=
                              (unit.Nucleic ? kMaxNucleicLink : kMaxPeptideLink);
      if (!linked) close();
    }
    if (current.Units.empty()) {
      current.Chain = residue.Chain;
      current.Copy = residue.Copy;
    }
    current.Units.push_back(unit);
  }
  close();
  return segments;
}

}  // namespace zelto
