// Residue kinds from residue names.
#include "model/residues.h"

#include <array>
#include <gemmi/resinfo.hpp>
#include <string>

namespace zelto {
namespace {

// Water as molecular-dynamics packages name it (CHARMM, AMBER, GROMACS),
// which gemmi's table of archive names does not list.
constexpr std::array<std::string_view, 7> kSimulationWaterNames = {
    "TIP3", "TIP4", "TIP5", "T3P", "T4P", "SPC", "SOL",
};

}  // namespace

ResidueKind KindOfResidueName(std::string_view name) {
  if (name.empty()) return ResidueKind::Other;
  for (std::string_view water : kSimulationWaterNames)
    if (name == water) return ResidueKind::Water;
  const gemmi::ResidueInfo info = gemmi::find_tabulated_residue(std::string(name));
  if (info.is_amino_acid()) return ResidueKind::AminoAcid;
  if (info.is_nucleic_acid()) return ResidueKind::Nucleotide;
  if (info.is_water()) return ResidueKind::Water;
  return ResidueKind::Other;
}

std::vector<ResidueKind> ResidueKindsOfNames(const Model& model) {
  std::vector<ResidueKind> kinds;
  kinds.reserve(model.Names.Texts.size());
  for (const std::string& text : model.Names.Texts) kinds.push_back(KindOfResidueName(text));
  return kinds;
}

}  // namespace zelto
