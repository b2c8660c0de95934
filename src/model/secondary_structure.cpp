// The residue table and the secondary structure a file states: residues as
// runs of atoms, the file's ranges resolved onto them, and the choice
// between the file's structure and the computed one.
#include "model/secondary_structure.h"

#include <algorithm>
#include <unordered_map>

#include "model/model.h"

namespace zelto {

namespace {

bool SameResidue(const Atom& atom, const Residue& residue) {
  return atom.Chain == residue.Chain && atom.ResidueNumber == residue.Number &&
         atom.InsertionCode == residue.InsertionCode && atom.ResidueName == residue.Name &&
         atom.Copy == residue.Copy;
}

Residue ResidueOf(const Atom& atom, uint32_t position) {
  Residue residue;
  residue.FirstAtom = position;
  residue.Name = atom.ResidueName;
  residue.Chain = atom.Chain;
  residue.Number = atom.ResidueNumber;
  residue.InsertionCode = atom.InsertionCode;
  residue.Copy = atom.Copy;
  return residue;
}

// A residue's place by copy, chain, number and insertion code (its name is
// not part of it: a range names the residue by number).
uint64_t PlaceKey(uint16_t copy, uint32_t chain, int32_t number, char insertion) {
  uint64_t key = uint64_t(uint32_t(number)) | uint64_t(uint8_t(insertion)) << 32;
  key ^= (uint64_t(chain) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(copy) << 40);
  return key;
}

struct PlaceOf {
  uint16_t Copy;
  uint32_t Chain;
  int32_t Number;
  char Insertion;
  bool operator==(const PlaceOf&) const = default;
};
struct PlaceHash {
  size_t operator()(const PlaceOf& p) const {
    return size_t(PlaceKey(p.Copy, p.Chain, p.Number, p.Insertion));
  }
};

// The chain id of a chain text, or none when no atom has that chain.
bool FindChain(const Model& model, const std::string& text, uint32_t& id) {
  if (text.empty()) {
    id = 0;
    return true;
  }
  const auto found = model.Names.Ids.find(text);
  if (found == model.Names.Ids.end()) return false;
  id = found->second;
  return true;
}

void ResolveRanges(Model& model) {
  std::vector<Residue>& residues = model.Residues;
  std::unordered_map<PlaceOf, uint32_t, PlaceHash> placed;
  std::vector<uint16_t> copies;
  for (uint32_t i = 0; i < residues.size(); ++i) {
    const Residue& r = residues[i];
    placed.try_emplace(PlaceOf{r.Copy, r.Chain, r.Number, r.InsertionCode}, i);
    if (std::find(copies.begin(), copies.end(), r.Copy) == copies.end()) copies.push_back(r.Copy);
  }
  for (const StructureRange& range : model.StructureRanges) {
    uint32_t chain = 0;
    if (!FindChain(model, range.Chain, chain)) continue;
    for (const uint16_t copy : copies) {
      const auto first = placed.find(PlaceOf{copy, chain, range.FirstNumber, range.FirstInsertion});
      const auto last = placed.find(PlaceOf{copy, chain, range.LastNumber, range.LastInsertion});
      if (first == placed.end() || last == placed.end() || last->second < first->second) continue;
      for (uint32_t i = first->second; i <= last->second; ++i)
        if (residues[i].Chain == chain && residues[i].Copy == copy)
          residues[i].FileStructure = range.Kind;
    }
  }
}

}  // namespace

char StructureLetter(Structure kind) {
  return kind == Structure::Loop ? '-' : static_cast<char>(kind);
}

bool IsHelix(Structure kind) {
  return kind == Structure::AlphaHelix || kind == Structure::Helix310 ||
         kind == Structure::PiHelix || kind == Structure::PolyProline;
}

Structure HelixOfPdbClass(int helixClass) {
  switch (helixClass) {
    case 3:
      return Structure::PiHelix;
    case 5:
      return Structure::Helix310;
    case 10:
      return Structure::PolyProline;
    default:
      return Structure::AlphaHelix;
  }
}

Structure KindOfConfType(std::string_view confType, std::string_view helixClass) {
  auto has = [&](std::string_view part) { return confType.find(part) != std::string_view::npos; };
  if (confType.starts_with("HELX")) {
    if (has("_3T")) return Structure::Helix310;
    if (has("_PI")) return Structure::PiHelix;
    if (has("_PP")) return Structure::PolyProline;
    if (has("_AL")) return Structure::AlphaHelix;
    int number = 0;
    for (const char c : helixClass) {
      if (c < '0' || c > '9') break;
      number = number * 10 + (c - '0');
    }
    return HelixOfPdbClass(number);
  }
  if (confType.starts_with("TURN")) return Structure::Turn;
  if (confType.starts_with("STRN")) return Structure::Strand;
  if (confType.starts_with("BEND")) return Structure::Bend;
  return Structure::Loop;
}

void BuildResidues(Model& model) {
  std::vector<Residue>& residues = model.Residues;
  residues.clear();
  if (!model.CurrentMolecule) return;
  const std::deque<Atom>& atoms = model.CurrentMolecule->AtomList;
  for (uint32_t i = 0; i < atoms.size(); ++i) {
    if (residues.empty() || !SameResidue(atoms[i], residues.back()))
      residues.push_back(ResidueOf(atoms[i], i));
    ++residues.back().AtomCount;
  }
  residues.shrink_to_fit();
  ResolveRanges(model);
}

size_t ResidueOfAtom(const Model& model, size_t atom) {
  const std::vector<Residue>& residues = model.Residues;
  const auto after = std::upper_bound(
      residues.begin(), residues.end(), atom,
      [](size_t position, const Residue& residue) { return position < residue.FirstAtom; });
  return after == residues.begin() ? 0 : size_t(after - residues.begin()) - 1;
}

SecondaryAssignment AssignSecondaryStructure(const Model& model, StructureSource wanted) {
  SecondaryAssignment assignment;
  const bool fromFile = wanted == StructureSource::File ||
                        (wanted == StructureSource::Auto && !model.StructureRanges.empty());
  if (fromFile) {
    assignment.Kinds.reserve(model.Residues.size());
    for (const Residue& residue : model.Residues) assignment.Kinds.push_back(residue.FileStructure);
    return assignment;
  }
  return ComputeSecondaryStructure(model);
}

}  // namespace zelto
