// The colour schemes, each a function from the molecule to a colour per
// atom, and the table that names them.
#include "scene/colour_schemes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gemmi/resinfo.hpp>
#include <map>
#include <set>

#include "base/text.h"
#include "model/residues.h"
#include "scene/palettes.h"

namespace zelto {

const std::vector<ColourSchemeRow>& ColourSchemeRows() {
  using C = ColourScheme;
  static const std::vector<ColourSchemeRow> rows = {
      {"element", C::Element, "By &Element",
       "each element in its Jmol colour (carbon grey, nitrogen blue, oxygen red), the default"},
      {"chain", C::Chain, "By &Chain", "each chain its own colour"},
      {"residue", C::Residue, "By &Residue",
       "amino acids in RasMol's amino colours, nucleotides by base"},
      {"secondary-structure", C::SecondaryStructure, "By &Secondary Structure",
       "helices, strands and turns in Jmol's structure colours, from the file's HELIX and SHEET "
       "records or computed from the backbone (--secondary-structure)"},
      {"bfactor", C::BFactor, "By &B-factor",
       "blue through white to red over the file's B-factors or --colour-range"},
      {"plddt", C::Plddt, "By &pLDDT (AlphaFold)",
       "AlphaFold's confidence bands of the B-factor column"},
      {"hydrophobicity", C::Hydrophobicity, "By &Hydrophobicity",
       "amino acids on the Kyte-Doolittle hydropathy scale (J. Mol. Biol. 157:105, 1982), "
       "blue (hydrophilic) through white to orange red"},
      {"uniform", C::Uniform, "&Uniform Colour...", "every atom in one colour: uniform:COLOUR"},
  };
  return rows;
}

const ColourSchemeRow* ColourSchemeNamed(std::string_view name) {
  for (const ColourSchemeRow& row : ColourSchemeRows()) {
    if (EqualIgnoringCase(row.Name, name)) return &row;
  }
  return nullptr;
}

const ColourSchemeRow& RowOfScheme(ColourScheme scheme) {
  for (const ColourSchemeRow& row : ColourSchemeRows())
    if (row.Scheme == scheme) return row;
  return ColourSchemeRows().front();
}

std::vector<std::string> LevelNames(std::string_view prefix, const std::vector<double>& values) {
  std::vector<std::string> names(values.size());
  for (int digits = 3; digits <= 17; ++digits) {
    std::set<std::string> seen;
    for (size_t i = 0; i < values.size(); ++i) {
      char number[40];
      const double value = values[i] == 0 ? 0.0 : values[i];  // no "-0"
      std::snprintf(number, sizeof number, "%.*g", digits, value);
      names[i] = std::string(prefix) + " " + number;
      seen.insert(names[i]);
    }
    if (seen.size() == values.size()) break;
  }
  return names;
}

namespace {

using AtomList = std::deque<Atom>;

// Collects the materials as atoms take them, each once.
class MaterialSet {
 public:
  explicit MaterialSet(AtomColours& colours) : colours_(colours) {}

  // The index of the material `key` names, made by `make` on first use.
  template <typename Make>
  uint16_t Use(int64_t key, Make make) {
    auto [at, fresh] = indexOf_.try_emplace(key, uint16_t(colours_.Materials.size()));
    if (fresh) colours_.Materials.push_back(make());
    return at->second;
  }

 private:
  AtomColours& colours_;
  std::map<int64_t, uint16_t> indexOf_;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  auto channel = [t](uint8_t x, uint8_t y) {
    return uint8_t(std::lround(double(x) + (double(y) - double(x)) * t));
  };
  return {channel(a.R, b.R), channel(a.G, b.G), channel(a.B, b.B)};
}

// The colour at t (0 low, 1 high) of a gradient of three stops.
Rgb ColourAt(const Gradient& gradient, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t <= 0.5 ? Mix(gradient.Low, gradient.Middle, 2 * t)
                  : Mix(gradient.Middle, gradient.High, 2 * t - 1);
}

bool AnyArchiveData(const AtomList& atoms) {
  return std::any_of(atoms.begin(), atoms.end(), HasArchiveData);
}

void NoteMissing(AtomColours& colours, const AtomList& atoms, std::string_view what,
                 std::string_view fallback) {
  if (!atoms.empty() && !AnyArchiveData(atoms))
    colours.Notes.push_back("the file names no " + std::string(what) + ": every atom is " +
                            std::string(fallback));
}

// gemmi's one-letter code in upper case (a modified residue's parent), or 0.
char OneLetterCode(std::string_view residueName) {
  const gemmi::ResidueInfo info = gemmi::find_tabulated_residue(std::string(residueName));
  const char code = UpperCase(info.one_letter_code);
  return code == ' ' ? 0 : code;
}

// Facts per name id, looked up once for all atoms.
struct ResidueFacts {
  explicit ResidueFacts(const Model& model) : Kinds(ResidueKindsOfNames(model)) {
    for (const std::string& text : model.Names.Texts) {
      Codes.push_back(OneLetterCode(text));
      Dna.push_back(gemmi::find_tabulated_residue(text).is_dna());
    }
  }
  ResidueKind KindOf(const Atom& atom) const {
    return atom.ResidueName < Kinds.size() ? Kinds[atom.ResidueName] : ResidueKind::Other;
  }
  char CodeOf(const Atom& atom) const {
    return atom.ResidueName < Codes.size() ? Codes[atom.ResidueName] : char(0);
  }
  bool IsDna(const Atom& atom) const {
    return atom.ResidueName < Dna.size() && Dna[atom.ResidueName];
  }
  std::vector<ResidueKind> Kinds;
  std::vector<char> Codes;
  std::vector<bool> Dna;
};

void ByElement(const Model& model, const TypeTable& types, AtomColours& colours) {
  MaterialSet set(colours);
  for (const Atom& atom : model.CurrentMolecule->AtomList) {
    const int element = ElementOfAtom(types, atom);
    colours.OfAtom.push_back(set.Use(element, [&] {
      const char* symbol = ElementTable[element].Symbol;
      const std::string name =
          element == 0 ? "Unknown" : std::string(symbol, symbol[1] == ' ' ? 1 : 2);
      return SchemeMaterial{name, JmolElementColours[element], element};
    }));
  }
}

void ByChain(const Model& model, AtomColours& colours) {
  const AtomList& atoms = model.CurrentMolecule->AtomList;
  // The order of first appearance of each chain, and the chains of each
  // palette colour.
  std::map<uint32_t, size_t> order;
  std::vector<std::vector<uint32_t>> chainsOfColour(ChainColours.size());
  for (const Atom& atom : atoms) {
    auto [at, fresh] = order.try_emplace(atom.Chain, order.size());
    if (fresh) chainsOfColour[at->second % ChainColours.size()].push_back(atom.Chain);
  }
  MaterialSet set(colours);
  for (const Atom& atom : atoms) {
    const size_t colour = order[atom.Chain] % ChainColours.size();
    colours.OfAtom.push_back(set.Use(int64_t(colour), [&] {
      const std::vector<uint32_t>& chains = chainsOfColour[colour];
      std::string name = chains.size() == 1 ? "Chain" : "Chains";
      for (size_t i = 0; i < chains.size() && i < 3; ++i) {
        const std::string_view id = NameText(model, chains[i]);
        name.append(" ").append(id.empty() ? std::string_view("(none)") : id);
      }
      if (chains.size() > 3) name += " ...";
      return SchemeMaterial{name, ChainColours[colour]};
    }));
  }
  NoteMissing(colours, atoms, "chains", "of one chain");
}

void ByResidue(const Model& model, AtomColours& colours) {
  const ResidueFacts facts(model);
  MaterialSet set(colours);
  for (const Atom& atom : model.CurrentMolecule->AtomList) {
    const ResidueKind kind = facts.KindOf(atom);
    const char code = facts.CodeOf(atom);
    const ResidueColour* group = &OtherResidueColour;
    int64_t key = -1;
    if (kind == ResidueKind::AminoAcid) {
      for (size_t g = 0; g < AminoAcidColours.size(); ++g)
        if (code && AminoAcidColours[g].Codes.find(code) != std::string_view::npos)
          group = &AminoAcidColours[g], key = int64_t(g);
    } else if (kind == ResidueKind::Nucleotide) {
      for (size_t g = 0; g < NucleotideColours.size(); ++g)
        if (code && NucleotideColours[g].Codes.find(code) != std::string_view::npos)
          group = &NucleotideColours[g], key = int64_t(100 + g);
    }
    colours.OfAtom.push_back(set.Use(key, [&] {
      return SchemeMaterial{std::string(group->Name), group->Colour};
    }));
  }
  NoteMissing(colours, model.CurrentMolecule->AtomList, "residues",
              "in the colour of other residues");
}

StructureBand BandOfStructure(Structure kind) {
  switch (kind) {
    case Structure::AlphaHelix:
      return StructureBand::AlphaHelix;
    case Structure::Helix310:
      return StructureBand::Helix310;
    case Structure::PiHelix:
      return StructureBand::PiHelix;
    case Structure::Strand:
    case Structure::Bridge:
      return StructureBand::Strand;
    case Structure::Turn:
      return StructureBand::Turn;
    default:  // bends, polyproline stretches and loops
      return StructureBand::Loop;
  }
}

void BySecondaryStructure(const Model& model, StructureSource source, AtomColours& colours) {
  const AtomList& atoms = model.CurrentMolecule->AtomList;
  const SecondaryAssignment assignment = AssignSecondaryStructure(model, source);
  // Each atom's kind from its residue's; atoms outside the residue table
  // (a molecule built without a load) are of a loop.
  std::vector<Structure> kindOfAtom(atoms.size(), Structure::Loop);
  for (size_t r = 0; r < model.Residues.size() && r < assignment.Kinds.size(); ++r) {
    const Residue& residue = model.Residues[r];
    for (size_t i = residue.FirstAtom;
         i < size_t(residue.FirstAtom) + residue.AtomCount && i < atoms.size(); ++i)
      kindOfAtom[i] = assignment.Kinds[r];
  }
  const ResidueFacts facts(model);
  MaterialSet set(colours);
  size_t index = 0;
  for (const Atom& atom : atoms) {
    const ResidueKind kind = facts.KindOf(atom);
    StructureBand band = StructureBand::NoPolymer;
    if (kind == ResidueKind::AminoAcid)
      band = BandOfStructure(kindOfAtom[index]);
    else if (kind == ResidueKind::Nucleotide)
      band = facts.IsDna(atom) ? StructureBand::Dna : StructureBand::Rna;
    ++index;
    colours.OfAtom.push_back(set.Use(int64_t(band), [&] {
      const StructureColour& colour = JmolStructureColours[size_t(band)];
      return SchemeMaterial{std::string(colour.Name), colour.Colour};
    }));
  }
  if (!assignment.Note.empty()) colours.Notes.push_back(assignment.Note);
  const bool anyProtein = std::any_of(atoms.begin(), atoms.end(), [&](const Atom& atom) {
    return facts.KindOf(atom) == ResidueKind::AminoAcid;
  });
  if (anyProtein && assignment.Computed && source == StructureSource::Auto)
    colours.Notes.push_back(
        "the file states no helices or strands: they are computed from the backbone's hydrogen "
        "bonds");
}

void ByBFactor(const Model& model, const ColourChoice& choice, AtomColours& colours) {
  const AtomList& atoms = model.CurrentMolecule->AtomList;
  double low = choice.Range ? choice.Range->Low : HUGE_VAL;
  double high = choice.Range ? choice.Range->High : -HUGE_VAL;
  if (!choice.Range)
    for (const Atom& atom : atoms) {
      low = std::min(low, double(atom.BFactor));
      high = std::max(high, double(atom.BFactor));
    }
  const int last = kGradientLevels - 1;
  std::vector<int> levelOfAtom;
  levelOfAtom.reserve(atoms.size());
  for (const Atom& atom : atoms) {
    const double b = double(atom.BFactor);
    int level = last / 2;  // one value over every atom: the middle colour
    if (high > low) level = int(std::lround(std::clamp((b - low) / (high - low), 0.0, 1.0) * last));
    if (!std::isfinite(b)) level = last / 2;
    levelOfAtom.push_back(level);
  }
  std::vector<double> values(static_cast<size_t>(kGradientLevels));
  for (int level = 0; level <= last; ++level)
    values[size_t(level)] = high > low ? low + (high - low) * level / last : low;
  const std::vector<std::string> names = LevelNames("B-factor", values);
  MaterialSet set(colours);
  for (int level : levelOfAtom)
    colours.OfAtom.push_back(set.Use(level, [&] {
      return SchemeMaterial{names[size_t(level)], ColourAt(BFactorGradient, double(level) / last)};
    }));
  NoteMissing(colours, atoms, "B-factors", "in the middle colour");
  if (AnyArchiveData(atoms) && !(high > low)) {
    char value[40];
    std::snprintf(value, sizeof value, "%g", low);
    colours.Notes.push_back(std::string("every B-factor is ") + value +
                            ": every atom is in the middle colour");
  }
}

void ByPlddt(const Model& model, AtomColours& colours) {
  const AtomList& atoms = model.CurrentMolecule->AtomList;
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const Atom& atom : atoms) {
    low = std::min(low, double(atom.BFactor));
    high = std::max(high, double(atom.BFactor));
  }
  const bool fractions = low >= 0 && high <= 1;
  const double scale = fractions ? 100 : 1;
  size_t outside = 0;
  MaterialSet set(colours);
  for (const Atom& atom : atoms) {
    const double plddt = double(atom.BFactor) * scale;
    if (!(plddt >= 0 && plddt <= 100)) ++outside;
    size_t band = 0;
    while (band + 1 < PlddtBands.size() && !(plddt >= PlddtBands[band].From)) ++band;
    colours.OfAtom.push_back(set.Use(int64_t(band), [&] {
      return SchemeMaterial{std::string(PlddtBands[band].Name), PlddtBands[band].Colour};
    }));
  }
  if (!AnyArchiveData(atoms)) {
    NoteMissing(colours, atoms, "B-factors", "in the lowest band");
    return;
  }
  if (fractions)
    colours.Notes.push_back(
        "the B-factors lie between 0 and 1: read as pLDDT fractions, times 100");
  if (outside)
    colours.Notes.push_back(std::to_string(outside) +
                            (outside == 1 ? " atom has a B-factor" : " atoms have B-factors") +
                            " outside 0 to 100, which is no pLDDT: is this a predicted model?");
}

std::optional<double> HydropathyOf(char code) {
  for (const Hydropathy& entry : KyteDoolittle)
    if (entry.Code == code) return entry.Value;
  return std::nullopt;
}

void ByHydrophobicity(const Model& model, const ColourChoice& choice, AtomColours& colours) {
  const ResidueFacts facts(model);
  const double low = choice.Range ? choice.Range->Low : kKyteDoolittleLow;
  const double high = choice.Range ? choice.Range->High : kKyteDoolittleHigh;
  MaterialSet set(colours);
  for (const Atom& atom : model.CurrentMolecule->AtomList) {
    std::optional<double> value;
    if (facts.KindOf(atom) == ResidueKind::AminoAcid) value = HydropathyOf(facts.CodeOf(atom));
    if (!value) {
      colours.OfAtom.push_back(set.Use(INT64_MIN, [&] {
        return SchemeMaterial{"Not on the scale", NoScaleColour};
      }));
      continue;
    }
    // Keyed by tenths: the scale's values have one decimal.
    colours.OfAtom.push_back(set.Use(std::lround(*value * 10), [&] {
      const double t = high > low ? (*value - low) / (high - low) : 0.5;
      return SchemeMaterial{LevelNames("Hydropathy", {*value})[0],
                            ColourAt(HydrophobicityGradient, t)};
    }));
  }
  NoteMissing(colours, model.CurrentMolecule->AtomList, "residues", "off the scale");
}

}  // namespace

AtomColours ColourAtoms(const Model& model, const TypeTable& types, const ColourChoice& choice,
                        StructureSource structure) {
  AtomColours colours;
  if (!model.CurrentMolecule) return colours;
  colours.OfAtom.reserve(model.CurrentMolecule->AtomList.size());
  switch (choice.Scheme) {
    case ColourScheme::Element:
      ByElement(model, types, colours);
      break;
    case ColourScheme::Chain:
      ByChain(model, colours);
      break;
    case ColourScheme::Residue:
      ByResidue(model, colours);
      break;
    case ColourScheme::SecondaryStructure:
      BySecondaryStructure(model, structure, colours);
      break;
    case ColourScheme::BFactor:
      ByBFactor(model, choice, colours);
      break;
    case ColourScheme::Plddt:
      ByPlddt(model, colours);
      break;
    case ColourScheme::Hydrophobicity:
      ByHydrophobicity(model, choice, colours);
      break;
    case ColourScheme::Uniform: {
      MaterialSet set(colours);
      for (size_t i = 0; i < model.CurrentMolecule->AtomList.size(); ++i)
        colours.OfAtom.push_back(set.Use(0, [&] {
          return SchemeMaterial{"Uniform", choice.Uniform};
        }));
      break;
    }
  }
  return colours;
}

}  // namespace zelto
