// The colour schemes: how every atom of a molecule gets its colour, and the
// named materials those colours become. A scheme gives each atom one of a
// few named colours (an element, a chain, a residue type, a band or level of
// a value); gradients are cut into at most kGradientLevels levels, so that
// a scene names at most kMaxSchemeMaterials materials with its bond metal
// and every importer shows them. Each scheme is one row of
// ColourSchemeRows() and one function; its colours come from palettes.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.h"
#include "model/model.h"
#include "model/secondary_structure.h"
#include "scene/materials.h"

namespace zelto {

enum class ColourScheme : uint8_t {
  Element,
  Chain,
  Residue,
  SecondaryStructure,
  BFactor,
  Plddt,
  Hydrophobicity,
  Uniform,
};

struct ColourSchemeRow {
  std::string_view Name;  // --colour NAME, and the word the settings keep
  ColourScheme Scheme;
  std::string_view MenuText;  // the window's Colour menu
  std::string_view Help;      // one sentence for the help texts
};

const std::vector<ColourSchemeRow>& ColourSchemeRows();
// By name, in any letter case; null for none.
const ColourSchemeRow* ColourSchemeNamed(std::string_view name);
const ColourSchemeRow& RowOfScheme(ColourScheme scheme);

// The values a gradient runs over (--colour-range LO,HI), Low below High.
struct ValueRange {
  double Low = 0, High = 0;
  friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// What the user chose: the scheme and what some schemes take.
struct ColourChoice {
  ColourScheme Scheme = ColourScheme::Element;
  std::optional<ValueRange> Range;  // bfactor and hydrophobicity; none: the file's range
  Rgb Uniform{255, 255, 255};       // uniform
  friend bool operator==(const ColourChoice&, const ColourChoice&) = default;
};

constexpr size_t kMaxSchemeMaterials = 64;
constexpr int kGradientLevels = 63;  // odd, so that the middle level is the middle colour

// One colour of a scheme, as a material: its name and colour. Element
// materials also say their element, so that the outputs that keep their
// element materials (.3ds, .asc) can name them as they always have.
struct SchemeMaterial {
  std::string Name;
  Rgb Colour;
  int Element = -1;  // the element scheme: the element number; otherwise -1
  friend bool operator==(const SchemeMaterial&, const SchemeMaterial&) = default;
};

struct AtomColours {
  std::vector<SchemeMaterial> Materials;  // in the order atoms first take them
  std::vector<uint16_t> OfAtom;           // per atom in file order: index into Materials
  // What the user should know about the colours: a file without the data
  // the scheme colours by, B-factors read as pLDDT fractions.
  std::vector<std::string> Notes;
};

// `structure`: where the secondary-structure scheme takes its helices and
// strands from (the file's records, computed, or the file's when it has any).
AtomColours ColourAtoms(const Model& model, const TypeTable& types, const ColourChoice& choice,
                        StructureSource structure = StructureSource::Auto);

// "B-factor 12.5": level names with as many digits as it takes to tell the
// levels apart.
std::vector<std::string> LevelNames(std::string_view prefix, const std::vector<double>& values);

}  // namespace zelto
