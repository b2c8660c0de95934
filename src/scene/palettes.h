// The colour tables of the colour schemes, each from a published source
// named beside it, and the CSS colour names a uniform colour may be given
// by. The schemes (colour_schemes.h) pick from these tables; nothing else
// holds a colour of a scheme.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "model/elements.h"
#include "scene/materials.h"

namespace zelto {

// By element number (0: unknown).
extern const std::array<Rgb, kElementCount> JmolElementColours;

// A group of residues of one colour: amino acids by their one-letter codes,
// nucleotides by their base's letter.
struct ResidueColour {
  std::string_view Name;  // the material's name
  std::string_view Codes;
  Rgb Colour;
};

extern const std::array<ResidueColour, 12> AminoAcidColours;
extern const std::array<ResidueColour, 5> NucleotideColours;
extern const ResidueColour OtherResidueColour;

// Chains in the order they first appear; the palette starts again after
// its last colour.
extern const std::array<Rgb, 20> ChainColours;

// pLDDT bands from the highest: a value of at least From takes the band.
struct ConfidenceBand {
  double From;
  std::string_view Name;
  Rgb Colour;
};
extern const std::array<ConfidenceBand, 4> PlddtBands;

// Hydropathy of the amino acids by one-letter code.
struct Hydropathy {
  char Code;
  double Value;
};
extern const std::array<Hydropathy, 20> KyteDoolittle;
constexpr double kKyteDoolittleLow = -4.5, kKyteDoolittleHigh = 4.5;

// Secondary structure: one colour per kind of stretch a residue lies in.
struct StructureColour {
  std::string_view Name;  // the material's name
  Rgb Colour;
};
enum class StructureBand : uint8_t {
  AlphaHelix,
  Helix310,
  PiHelix,
  Strand,
  Turn,
  Loop,
  Dna,
  Rna,
  NoPolymer,  // ligands, water, ions
};
constexpr size_t kStructureBandCount = 9;
// By StructureBand.
extern const std::array<StructureColour, kStructureBandCount> JmolStructureColours;

// A gradient of three stops: low, middle, high.
struct Gradient {
  Rgb Low, Middle, High;
};
extern const Gradient BFactorGradient;
extern const Gradient HydrophobicityGradient;
extern const Rgb NoScaleColour;  // atoms a scale has no value for

// A CSS colour name (any letter case), or "#RRGGBB" / "#RGB" / "RRGGBB".
std::optional<Rgb> ColourOfText(std::string_view text);

}  // namespace zelto
