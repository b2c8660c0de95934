// The colour schemes on a fixture of every residue kind: each atom's
// material and colour as the schemes' sources give them, the notes on data
// a file lacks, the bound on the materials of a scene, and the colour names.
#include "scene/colour_schemes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/formats.h"
#include "model/secondary_structure.h"
#include "scene/palettes.h"
#include "scene_test_support.h"
#include "view/loading.h"

namespace zelto {
namespace {

// The fixture's 23 atoms: alanine 1, glycine 2, serine 2A (chain A),
// deoxyadenosine -1 (chain B), haem and zinc (chain A), water (chain W),
// B-factors 10, 12, ... 32, then 40 42 44, 50 52 54, 60, 70 72 74 76.
struct Fixture {
  Fixture() {
    ViewState view;
    InputScanner input;
    PrepareLoad(model, view);
    report = LoadMolecule(model, types, view, input, messages, FormatPdb,
                          std::string(ZELTO_SOURCE_ROOT) + "/tests/data/schemes/mixed.pdb");
    EXPECT_TRUE(report.Ok());
    EXPECT_EQ(model.AtomCount, 23);
  }
  Model model;
  TypeTable types;
  CollectingMessages messages;
  LoadReport report;
};

struct Expected {
  const char* name;
  uint32_t colour;  // 0xRRGGBB
};

Rgb Colour(uint32_t rgb) {
  return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}

void ExpectAtoms(const AtomColours& colours, const std::vector<Expected>& expected,
                 const char* scheme) {
  ASSERT_EQ(colours.OfAtom.size(), expected.size()) << scheme;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_LT(colours.OfAtom[i], colours.Materials.size()) << scheme;
    const SchemeMaterial& material = colours.Materials[colours.OfAtom[i]];
    EXPECT_EQ(material.Name, expected[i].name) << scheme << " atom " << i + 1;
    EXPECT_EQ(material.Colour, Colour(expected[i].colour)) << scheme << " atom " << i + 1;
  }
  // Each material is named once and taken by some atom.
  std::set<std::string> names;
  std::set<uint16_t> used(colours.OfAtom.begin(), colours.OfAtom.end());
  for (const SchemeMaterial& material : colours.Materials) names.insert(material.Name);
  EXPECT_EQ(names.size(), colours.Materials.size()) << scheme;
  EXPECT_EQ(used.size(), colours.Materials.size()) << scheme;
}

AtomColours Colours(const Fixture& f, ColourScheme scheme) {
  ColourChoice choice;
  choice.Scheme = scheme;
  return ColourAtoms(f.model, f.types, choice);
}

TEST(ColourSchemes, ElementTakesJmolsColours) {
  Fixture f;
  const Expected n{"N", 0x3050F8}, c{"C", 0x909090}, o{"O", 0xFF0D0D}, h{"H", 0xFFFFFF};
  const AtomColours colours = Colours(f, ColourScheme::Element);
  ExpectAtoms(colours, {n,
                        c,
                        c,
                        o,
                        h,
                        n,
                        c,
                        c,
                        o,
                        n,
                        c,
                        o,
                        {"P", 0xFF8000},
                        o,
                        c,
                        {"Fe", 0xE06633},
                        n,
                        c,
                        {"Zn", 0x7D80B0},
                        o,
                        o,
                        h,
                        h},
              "element");
  for (const SchemeMaterial& material : colours.Materials) EXPECT_GT(material.Element, 0);
  EXPECT_EQ(colours.Materials[colours.OfAtom[15]].Element, 26);
  EXPECT_TRUE(colours.Notes.empty());
}

TEST(ColourSchemes, ChainGivesEachChainItsColourInTheOrderTheyAppear) {
  Fixture f;
  const Expected a{"Chain A", 0x1F77B4}, b{"Chain B", 0xFF7F0E}, w{"Chain W", 0x2CA02C};
  ExpectAtoms(Colours(f, ColourScheme::Chain),
              {a, a, a, a, a, a, a, a, a, a, a, a, b, b, b, a, a, a, a, w, w, w, w}, "chain");
}

TEST(ColourSchemes, ChainColoursStartAgainAfterTwentyChains) {
  test::TestMolecule molecule;
  for (int chain = 0; chain < 45; ++chain) {
    Atom& atom = molecule.AddAtom(" C  ", chain * 500, 0, 0);
    atom.AtomName = NameId(molecule.model, "CA");
    atom.Chain = NameId(molecule.model, std::string("C").append(std::to_string(chain + 1)));
  }
  ColourChoice choice;
  choice.Scheme = ColourScheme::Chain;
  const AtomColours colours = ColourAtoms(molecule.model, molecule.types, choice);
  ASSERT_EQ(colours.Materials.size(), 20u);
  EXPECT_EQ(colours.Materials[0].Name, "Chains C1 C21 C41");
  EXPECT_EQ(colours.Materials[4].Name, "Chains C5 C25 C45");
  EXPECT_EQ(colours.Materials[5].Name, "Chains C6 C26");
  EXPECT_EQ(colours.OfAtom[20], 0);
  EXPECT_EQ(colours.OfAtom[44], 4);
  EXPECT_EQ(colours.Materials[1].Colour, Colour(0xFF7F0E));
  EXPECT_EQ(colours.Materials[19].Colour, Colour(0x9EDAE5));
}

TEST(ColourSchemes, ResidueTakesRasMolsAminoAndNucleotideColours) {
  Fixture f;
  const Expected ala{"ALA", 0xC8C8C8}, gly{"GLY", 0xEBEBEB}, ser{"SER THR", 0xFA9600},
      da{"Adenine", 0xA0A0FF}, other{"Other residues", 0xBEA06E};
  ExpectAtoms(Colours(f, ColourScheme::Residue),
              {ala, ala, ala, ala,   ala,   gly,   gly,   gly,   gly,   ser,   ser,  ser,
               da,  da,  da,  other, other, other, other, other, other, other, other},
              "residue");
}

TEST(ColourSchemes, ResidueGivesAModifiedResidueItsParentsColour) {
  test::TestMolecule molecule;
  const char* residues[] = {"MSE", "SEP", "PSU", "DC", "LIG"};
  for (const char* residue : residues) {
    Atom& atom = molecule.AddAtom(" C  ", 0, 0, 0);
    atom.AtomName = NameId(molecule.model, "C1");
    atom.ResidueName = NameId(molecule.model, residue);
  }
  ColourChoice choice;
  choice.Scheme = ColourScheme::Residue;
  ExpectAtoms(ColourAtoms(molecule.model, molecule.types, choice),
              {{"CYS MET", 0xE6E600},
               {"SER THR", 0xFA9600},
               {"Uracil", 0xFF8080},
               {"Cytosine", 0xFF8C4B},
               {"Other residues", 0xBEA06E}},
              "residue");
}

// A PDB file of the schemes' fixtures, loaded.
struct Loaded {
  explicit Loaded(const std::string& path) {
    ViewState view;
    InputScanner input;
    PrepareLoad(model, view);
    EXPECT_TRUE(LoadMolecule(model, types, view, input, messages, FormatPdb, path).Ok()) << path;
  }
  Model model;
  TypeTable types;
  CollectingMessages messages;
};

AtomColours StructureColours(const Loaded& f, StructureSource source) {
  ColourChoice choice;
  choice.Scheme = ColourScheme::SecondaryStructure;
  return ColourAtoms(f.model, f.types, choice, source);
}

// The fixture's HELIX record covers alanine 1 and glycine 2, its SHEET
// record serine 3; threonine 4 is in neither.
TEST(ColourSchemes, SecondaryStructureTakesTheFilesHelicesAndStrands) {
  const Loaded f(std::string(ZELTO_SOURCE_ROOT) + "/tests/data/schemes/structure-records.pdb");
  const Expected helix{"Helix", 0xFF0080}, strand{"Strand", 0xFFC800}, loop{"Loop", 0xFFFFFF},
      dna{"DNA", 0xAE00FE}, none{"No polymer", 0xA0A0A0};
  const std::vector<Expected> expected = {helix, helix, helix,  helix,  helix,  helix,
                                          helix, helix, strand, strand, strand, loop,
                                          loop,  dna,   dna,    dna,    none,   none};
  for (StructureSource source : {StructureSource::Auto, StructureSource::File}) {
    const AtomColours colours = StructureColours(f, source);
    ExpectAtoms(colours, expected, "secondary-structure");
    EXPECT_TRUE(colours.Notes.empty());
  }
}

// Without records the helix is computed from the backbone's hydrogen bonds
// (and said); asked for the file's, the file has none to give.
TEST(ColourSchemes, SecondaryStructureIsComputedWhereTheFileStatesNone) {
  const Loaded f(std::string(ZELTO_SOURCE_ROOT) + "/tests/data/structure/alpha-helix.pdb");
  ASSERT_TRUE(f.model.StructureRanges.empty());
  const SecondaryAssignment computed = ComputeSecondaryStructure(f.model);
  const AtomColours colours = StructureColours(f, StructureSource::Auto);
  ASSERT_EQ(colours.OfAtom.size(), size_t(f.model.AtomCount));
  size_t helixAtoms = 0;
  for (size_t r = 0; r < f.model.Residues.size(); ++r) {
    const Residue& residue = f.model.Residues[r];
    const bool helix = computed.Kinds[r] == Structure::AlphaHelix;
    for (uint32_t i = residue.FirstAtom; i < residue.FirstAtom + residue.AtomCount; ++i) {
      EXPECT_EQ(colours.Materials[colours.OfAtom[i]].Name, helix ? "Helix" : "Loop") << i;
      helixAtoms += helix;
    }
  }
  EXPECT_GT(helixAtoms, size_t(f.model.AtomCount) / 2);
  EXPECT_EQ(colours.Notes, std::vector<std::string>{"the file states no helices or strands: they "
                                                    "are computed from the backbone's hydrogen "
                                                    "bonds"});
  const AtomColours fromFile = StructureColours(f, StructureSource::File);
  ASSERT_EQ(fromFile.Materials.size(), 1u);
  EXPECT_EQ(fromFile.Materials[0].Name, "Loop");
}

TEST(ColourSchemes, BFactorRunsBlueWhiteRedOverTheFilesRange) {
  Fixture f;
  const AtomColours colours = Colours(f, ColourScheme::BFactor);
  ASSERT_EQ(colours.OfAtom.size(), 23u);
  auto material = [&](size_t atom) { return colours.Materials[colours.OfAtom[atom]]; };
  // From 10 (atom 1) to 76 (atom 23) in 63 levels of 66/62 each.
  EXPECT_EQ(material(0).Name, "B-factor 10");
  EXPECT_EQ(material(0).Colour, Colour(0x0000FF));
  EXPECT_EQ(material(22).Name, "B-factor 76");
  EXPECT_EQ(material(22).Colour, Colour(0xFF0000));
  // B 42: level 30 (41.9), just on the blue side of white.
  EXPECT_EQ(material(13).Name, "B-factor 41.9");
  EXPECT_EQ(material(13).Colour, Colour(0xF7F7FF));
  EXPECT_LE(colours.Materials.size(), size_t(kGradientLevels));
  EXPECT_TRUE(colours.Notes.empty());

  ColourChoice choice;
  choice.Scheme = ColourScheme::BFactor;
  choice.Range = ValueRange{20, 40};
  const AtomColours ranged = ColourAtoms(f.model, f.types, choice);
  auto rangedMaterial = [&](size_t atom) { return ranged.Materials[ranged.OfAtom[atom]]; };
  EXPECT_EQ(rangedMaterial(0).Colour, Colour(0x0000FF));  // 10: below the range
  EXPECT_EQ(rangedMaterial(0).Name, "B-factor 20");
  EXPECT_EQ(rangedMaterial(10).Colour, Colour(0xFFFFFF));  // 30: the middle
  EXPECT_EQ(rangedMaterial(10).Name, "B-factor 30");
  EXPECT_EQ(rangedMaterial(22).Colour, Colour(0xFF0000));  // 76: above it
  EXPECT_EQ(rangedMaterial(22).Name, "B-factor 40");
}

TEST(ColourSchemes, OneBFactorEverywhereIsTheMiddleColourAndSaidSo) {
  test::TestMolecule molecule;
  for (int i = 0; i < 3; ++i) {
    Atom& atom = molecule.AddAtom(" C  ", i * 400, 0, 0);
    atom.AtomName = NameId(molecule.model, "C");
    atom.BFactor = 20;
  }
  ColourChoice choice;
  choice.Scheme = ColourScheme::BFactor;
  const AtomColours colours = ColourAtoms(molecule.model, molecule.types, choice);
  ExpectAtoms(colours,
              {{"B-factor 20", 0xFFFFFF}, {"B-factor 20", 0xFFFFFF}, {"B-factor 20", 0xFFFFFF}},
              "bfactor");
  EXPECT_EQ(colours.Notes, std::vector<std::string>{"every B-factor is 20: every atom is in the "
                                                    "middle colour"});
}

// A molecule of carbon atoms with these B-factors and archive names.
test::TestMolecule WithBFactors(const std::vector<float>& values) {
  test::TestMolecule molecule;
  for (size_t i = 0; i < values.size(); ++i) {
    Atom& atom = molecule.AddAtom(" C  ", int32_t(i) * 400, 0, 0);
    atom.AtomName = NameId(molecule.model, "CA");
    atom.BFactor = values[i];
  }
  return molecule;
}

TEST(ColourSchemes, PlddtTakesAlphaFoldsBands) {
  const Expected veryHigh{"pLDDT very high", 0x0053D6}, confident{"pLDDT confident", 0x65CBF3},
      low{"pLDDT low", 0xFFDB13}, veryLow{"pLDDT very low", 0xFF7D45};
  ColourChoice choice;
  choice.Scheme = ColourScheme::Plddt;
  const test::TestMolecule percent = WithBFactors({95, 90, 89.9f, 70, 69.99f, 50, 49, 2});
  const AtomColours colours = ColourAtoms(percent.model, percent.types, choice);
  ExpectAtoms(colours, {veryHigh, veryHigh, confident, confident, low, low, veryLow, veryLow},
              "plddt");
  EXPECT_TRUE(colours.Notes.empty());

  // Fractions of 1, as some predictors write them, are scaled and said.
  const test::TestMolecule fractions = WithBFactors({0.95f, 0.75f, 0.5f, 0.3f, 0});
  const AtomColours scaled = ColourAtoms(fractions.model, fractions.types, choice);
  ExpectAtoms(scaled, {veryHigh, confident, low, veryLow, veryLow}, "plddt fractions");
  EXPECT_EQ(scaled.Notes, std::vector<std::string>{"the B-factors lie between 0 and 1: read as "
                                                   "pLDDT fractions, times 100"});

  // B-factors no pLDDT takes: a crystal structure, most likely.
  const test::TestMolecule crystal = WithBFactors({15, 120, -3});
  const AtomColours doubtful = ColourAtoms(crystal.model, crystal.types, choice);
  ExpectAtoms(doubtful, {veryLow, veryHigh, veryLow}, "plddt outside");
  EXPECT_EQ(doubtful.Notes, std::vector<std::string>{"2 atoms have B-factors outside 0 to 100, "
                                                     "which is no pLDDT: is this a predicted "
                                                     "model?"});
}

TEST(ColourSchemes, HydrophobicityUsesTheKyteDoolittleScale) {
  Fixture f;
  const Expected ala{"Hydropathy 1.8", 0xFFB599}, gly{"Hydropathy -0.4", 0xEBF5FF},
      ser{"Hydropathy -0.8", 0xD7EBFF}, none{"Not on the scale", 0x808080};
  ExpectAtoms(Colours(f, ColourScheme::Hydrophobicity),
              {ala,  ala,  ala,  ala,  ala,  gly,  gly,  gly,  gly,  ser,  ser, ser,
               none, none, none, none, none, none, none, none, none, none, none},
              "hydrophobicity");

  test::TestMolecule ends;
  for (const char* residue : {"ILE", "ARG"}) {
    Atom& atom = ends.AddAtom(" C  ", 0, 0, 0);
    atom.AtomName = NameId(ends.model, "CA");
    atom.ResidueName = NameId(ends.model, residue);
  }
  ColourChoice choice;
  choice.Scheme = ColourScheme::Hydrophobicity;
  ExpectAtoms(ColourAtoms(ends.model, ends.types, choice),
              {{"Hydropathy 4.5", 0xFF4500}, {"Hydropathy -4.5", 0x1E90FF}}, "hydrophobicity");
}

TEST(ColourSchemes, UniformGivesEveryAtomOneColour) {
  Fixture f;
  ColourChoice choice;
  choice.Scheme = ColourScheme::Uniform;
  choice.Uniform = Colour(0xFFA500);
  const AtomColours colours = ColourAtoms(f.model, f.types, choice);
  ASSERT_EQ(colours.Materials.size(), 1u);
  EXPECT_EQ(colours.Materials[0], (SchemeMaterial{"Uniform", Colour(0xFFA500)}));
  EXPECT_EQ(colours.OfAtom, std::vector<uint16_t>(23, 0));
}

TEST(ColourSchemes, AFileWithoutArchiveDataIsSaid) {
  test::TestMolecule molecule;  // atoms of an XYZ file: no residues, chains or B-factors
  molecule.AddAtom(" C  ", 0, 0, 0);
  molecule.AddAtom(" O  ", 300, 0, 0);
  struct Case {
    ColourScheme scheme;
    const char* note;
  } cases[] = {
      {ColourScheme::Chain, "the file names no chains: every atom is of one chain"},
      {ColourScheme::Residue,
       "the file names no residues: every atom is in the colour of other "
       "residues"},
      {ColourScheme::BFactor, "the file names no B-factors: every atom is in the middle colour"},
      {ColourScheme::Plddt, "the file names no B-factors: every atom is in the lowest band"},
      {ColourScheme::Hydrophobicity, "the file names no residues: every atom is off the scale"},
  };
  for (const Case& c : cases) {
    ColourChoice choice;
    choice.Scheme = c.scheme;
    const AtomColours colours = ColourAtoms(molecule.model, molecule.types, choice);
    EXPECT_EQ(colours.OfAtom.size(), 2u);
    EXPECT_EQ(colours.Notes, std::vector<std::string>{c.note}) << RowOfScheme(c.scheme).Name;
  }
  ColourChoice element;
  EXPECT_TRUE(ColourAtoms(molecule.model, molecule.types, element).Notes.empty());
  EXPECT_TRUE(ColourAtoms(Model(), molecule.types, element).OfAtom.empty());
}

// Every scheme on every molecule of the corpus names at most 64 materials,
// and one for the bond metal stays free with a gradient.
TEST(ColourSchemes, EverySchemeStaysWithinTheMaterialBound) {
  for (const char* file : {"pdb/1ubq.pdb", "pdb/1DRF.pdb", "pdb/1LCD.pdb"}) {
    Model model;
    TypeTable types;
    CollectingMessages messages;
    ViewState view;
    InputScanner input;
    PrepareLoad(model, view);
    ASSERT_TRUE(
        LoadMolecule(model, types, view, input, messages, FormatPdb, test_files::CorpusPath(file))
            .Ok());
    for (const ColourSchemeRow& row : ColourSchemeRows()) {
      ColourChoice choice;
      choice.Scheme = row.Scheme;
      const AtomColours colours = ColourAtoms(model, types, choice);
      EXPECT_EQ(colours.OfAtom.size(), size_t(model.AtomCount)) << file << " " << row.Name;
      EXPECT_LT(colours.Materials.size(), kMaxSchemeMaterials) << file << " " << row.Name;
      EXPECT_GE(colours.Materials.size(), 1u) << file << " " << row.Name;
    }
  }
}

TEST(ColourSchemes, RowsAreFoundByNameInAnyLetterCase) {
  EXPECT_EQ(ColourSchemeNamed("bfactor")->Scheme, ColourScheme::BFactor);
  EXPECT_EQ(ColourSchemeNamed("PLDDT")->Scheme, ColourScheme::Plddt);
  EXPECT_EQ(ColourSchemeNamed("nope"), nullptr);
  for (const ColourSchemeRow& row : ColourSchemeRows())
    EXPECT_EQ(&RowOfScheme(row.Scheme), &row) << row.Name;
}

TEST(ColourOfText, TakesCssNamesAndHexadecimal) {
  struct Case {
    const char* text;
    std::optional<uint32_t> colour;
  } cases[] = {
      {"orange", 0xFFA500},        {"Orange", 0xFFA500},   {"SteelBlue", 0x4682B4},
      {"rebeccapurple", 0x663399}, {"grey", 0x808080},     {"gray", 0x808080},
      {"#ff8800", 0xFF8800},       {"#F80", 0xFF8800},     {"ff8800", 0xFF8800},
      {"#000", 0x000000},          {"nope", std::nullopt}, {"#12345", std::nullopt},
      {"#ggg", std::nullopt},      {"", std::nullopt},     {"#", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Rgb> colour = ColourOfText(c.text);
    ASSERT_EQ(colour.has_value(), c.colour.has_value()) << c.text;
    if (c.colour) {
      EXPECT_EQ(*colour, Colour(*c.colour)) << c.text;
    }
  }
}

TEST(LevelNames, TakeTheDigitsThatTellLevelsApart) {
  EXPECT_EQ(LevelNames("B", {10, 11.0645, 0}), (std::vector<std::string>{"B 10", "B 11.1", "B 0"}));
  EXPECT_EQ(LevelNames("B", {1.0001, 1.0002}), (std::vector<std::string>{"B 1.0001", "B 1.0002"}));
  EXPECT_EQ(LevelNames("B", {-0.0}), (std::vector<std::string>{"B 0"}));
}

}  // namespace
}  // namespace zelto
