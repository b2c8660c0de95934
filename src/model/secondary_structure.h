// The residues of a molecule and their secondary structure: the residue
// table every load builds (runs of atoms of one residue, in file order), the
// helix and strand ranges a file states (PDB HELIX/SHEET records, mmCIF
// _struct_conf and _struct_sheet_range), and the assignment computed from
// the backbone's hydrogen bonds by the method of Kabsch and Sander (1983),
// which works on any file with backbone atoms: predicted models and MD
// frames without a header included.
//
// Kinds are the one-letter codes of that method's classic output, so they
// read the same in --info, in the colour scheme and in the tools people
// compare with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

struct Model;

enum class Structure : char {
  Loop = ' ',
  AlphaHelix = 'H',
  Bridge = 'B',  // an isolated beta bridge
  Strand = 'E',  // a residue of a beta ladder
  Helix310 = 'G',
  PiHelix = 'I',
  PolyProline = 'P',  // a left-handed polyproline II stretch
  Turn = 'T',         // a hydrogen-bonded turn
  Bend = 'S',
};

// The DSSP letter of a kind ('-' for a loop, as it prints in text).
char StructureLetter(Structure kind);
// True for the helical kinds (H, G, I, P).
bool IsHelix(Structure kind);

// One residue of the molecule: a run of consecutive atoms that share
// chain, residue number, insertion code, residue name and assembly copy.
// Formats without residues (XYZ, MOL2, ...) give one residue per run of
// atoms with the default fields, which names nothing and has no structure.
struct Residue {
  uint32_t FirstAtom = 0;  // position in the atom list
  uint32_t AtomCount = 0;
  uint32_t Name = 0, Chain = 0;  // ids into Model::Names
  int32_t Number = 0;
  char InsertionCode = ' ';
  uint16_t Copy = 0;
  Structure FileStructure = Structure::Loop;  // what the file's records say of it
};

// A helix or strand as a file states it: from one residue to another of
// the same chain, both included. Chains, numbers and insertion codes are
// the author's, as the atoms carry them.
struct StructureRange {
  Structure Kind = Structure::AlphaHelix;
  std::string Chain;
  int32_t FirstNumber = 0, LastNumber = 0;
  char FirstInsertion = ' ', LastInsertion = ' ';
};

// The kind a PDB HELIX record's class (columns 39-40) stands for: 1 right-
// handed alpha, 3 pi, 5 3-10, 10 polyproline; other classes are helices.
Structure HelixOfPdbClass(int helixClass);
// The kind of an mmCIF _struct_conf.conf_type_id ("HELX_P", "HELX_RH_3T_P",
// "TURN_TY1_P", "STRN", ...) and its pdbx_PDB_helix_class, which refines a
// plain HELX_P; Loop for a type that names no structure (a BEND, say).
Structure KindOfConfType(std::string_view confType, std::string_view helixClass);

// Builds Model::Residues from the atom list and resolves the file's ranges
// onto it (each range in every copy of an assembly). A range whose first or
// last residue the molecule lacks, or whose last comes before its first, is
// left out. Called once at the end of a load.
void BuildResidues(Model& model);

// The residue an atom (by its position in the atom list) belongs to.
size_t ResidueOfAtom(const Model& model, size_t atom);

// Where the secondary structure is taken from. Auto: the file's records
// when it has any, computed otherwise.
enum class StructureSource { Auto, File, Compute };

struct SecondaryAssignment {
  std::vector<Structure> Kinds;  // one per entry of Model::Residues
  bool Computed = false;         // false: the file's records
  std::string Note;              // what the computation could not do, for the user; empty if all
};

// The secondary structure of every residue, from the source asked for.
SecondaryAssignment AssignSecondaryStructure(const Model& model, StructureSource wanted);

// The assignment by hydrogen-bond energies alone, whatever the file says:
// one kind per residue of the table (residues that are not amino acids with
// a whole backbone are loops).
SecondaryAssignment ComputeSecondaryStructure(const Model& model);

}  // namespace zelto
