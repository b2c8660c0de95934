// What kind of residue an atom belongs to (amino acid, nucleotide, water or
// anything else), for the selection keywords and the colour schemes that go
// by residue.
//
// The kind comes from the residue name alone, through gemmi's table of
// common residues (standard and modified amino acids and nucleotides, water
// under its archive names), with the water names of simulation packages
// added. Atoms of formats without residue names are of no residue kind.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace zelto {

enum class ResidueKind : uint8_t { Other, AminoAcid, Nucleotide, Water };

ResidueKind KindOfResidueName(std::string_view name);

// The kind of every name id of the model's name table (index: id), so that a
// walk over many atoms looks each residue name up once.
std::vector<ResidueKind> ResidueKindsOfNames(const Model& model);

}  // namespace zelto
