// The backbone a cartoon follows: for each chain, the runs of linked
// residues, each residue one unit with its guide atom (C-alpha of an amino
// acid, phosphate of a nucleotide), its carbonyl direction, its secondary
// structure and, for a nucleotide, the atom at the tip of its base.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"
#include "model/secondary_structure.h"

namespace zelto {

using CartoonVec = std::array<double, 3>;

struct BackboneUnit {
  uint32_t Residue = 0;  // index into Model::Residues
  uint32_t Atom = 0;     // the C-alpha or phosphate: where the spline passes, whose colour it takes
  CartoonVec Position{};
  CartoonVec Guide{};  // C=O direction of an amino acid (unit length); zero when unknown
  Structure Kind = Structure::Loop;
  bool Nucleic = false;
  bool HasBase = false;
  CartoonVec BaseTip{};  // N1 of a purine, N3 of a pyrimidine
};

// Residues linked one to the next: same chain and copy, next to each other
// in the file, and no farther apart than a peptide (4.3 A between C-alpha
// atoms) or a phosphodiester link (8 A between phosphates).
struct BackboneSegment {
  uint32_t Chain = 0;
  uint16_t Copy = 0;
  std::vector<BackboneUnit> Units;
};

inline constexpr double kMaxPeptideLink = 4.3, kMaxNucleicLink = 8.0;

// The segments of at least two units, in the order of the residue table.
std::vector<BackboneSegment> FindBackboneSegments(const Model& model,
                                                  const std::vector<Structure>& kinds,
                                                  const std::vector<uint8_t>& shown);

}  // namespace zelto
