// What a load read, as JSON for people and scripts (zelto-convert --info):
// the counts, the models, the chains with their residues and each residue's
// secondary structure (DSSP letters), where that structure came from, and
// the load's warnings.
#pragma once

#include <string>
#include <vector>

#include "model/load_report.h"
#include "model/model.h"
#include "model/secondary_structure.h"

namespace zelto {

struct MoleculeInfo {
  std::string File;    // as the user named it
  std::string Format;  // the input format's --format name: "pdb"
  const Model* Molecule = nullptr;
  const LoadReport* Report = nullptr;
  const SecondaryAssignment* Structure = nullptr;
  std::vector<std::string> Warnings;  // the load's, and what the assignment could not do
};

// One JSON object, indented by `indent` blanks, ending without a newline.
// Texts from the file that are not UTF-8 are read as Latin-1.
std::string MoleculeInfoJson(const MoleculeInfo& info, int indent = 0);

// A JSON string literal of `text`.
std::string JsonString(std::string_view text);

}  // namespace zelto
