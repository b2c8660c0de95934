// Elements of PDB atom names in their residues.
#include "model/pdb_atom_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/scan.h"

namespace zelto {

namespace {

// Amino acids, with the names Amber and CHARMM give their protonation
// states (HID, HIE, HIP; HSD, HSE, HSP; ASH, GLH, LYN, CYM, CYX) and the
// caps; selenomethionine (MSE) is not among them: its SE is selenium.
constexpr std::array<std::string_view, 37> kAminoAcids = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET",
    "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL", "HID", "HIE", "HIP", "HSD", "HSE", "HSP",
    "ASH", "GLH", "LYN", "CYM", "CYX", "ARN", "TYM", "ACE", "NME", "NMA", "NH2"};

// Nucleotides as the archive names them and as Amber (RA, DA5, RC3, ...)
// and CHARMM (ADE, CYT, GUA, THY, URA) do.
constexpr std::array<std::string_view, 21> kNucleotides = {
    "A",  "C",  "G",  "U",  "T",  "I",   "DA",  "DC",  "DG",  "DT", "DU",
    "DI", "RA", "RC", "RG", "RU", "ADE", "CYT", "GUA", "THY", "URA"};

constexpr std::array<std::string_view, 12> kWaters = {"HOH",  "WAT",  "H2O",  "DOD", "SOL", "TIP",
                                                      "TIP3", "TIP4", "TIP5", "T3P", "T4P", "SPC"};

// Ions as CHARMM names them, residue and atom alike.
struct NamedIon {
  std::string_view Name;
  int Element;
};
constexpr std::array<NamedIon, 8> kCharmmIons = {{{"SOD", 11},
                                                  {"POT", 19},
                                                  {"CLA", 17},
                                                  {"CAL", 20},
                                                  {"CES", 55},
                                                  {"LIT", 3},
                                                  {"RUB", 37},
                                                  {"BAR", 56}}};

template <size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Amber writes the terminal residues of a chain as NALA and CALA, and the
// terminal nucleotides as DA5 and DA3.
bool IsTerminalForm(std::string_view residue) {
  if (residue.size() == 4 && (residue[0] == 'N' || residue[0] == 'C'))
    return Among(kAminoAcids, residue.substr(1));
  if (residue.size() >= 2 && (residue.back() == '3' || residue.back() == '5'))
    return Among(kNucleotides, residue.substr(0, residue.size() - 1));
  return false;
}

// An ion's name without its charge ("NA+" -> "NA", "ZN2" -> "ZN").
std::string_view WithoutCharge(std::string_view name) {
  while (!name.empty() && (name.back() == '+' || name.back() == '-' || IsDigit(name.back())))
    name.remove_suffix(1);
  return name;
}

// The element of a symbol of one or two upper-case letters; 0 for none.
int ElementOfSymbol(std::string_view symbol) {
  if (symbol.size() == 1) return ElementOfName(TypeName{' ', symbol[0], ' ', ' '});
  if (symbol.size() == 2) return ElementOfName(TypeName{symbol[0], symbol[1], ' ', ' '});
  return 0;
}

// An atom alone in a residue of its own name: an ion ("CA" in "CA",
// "NA+" in "NA+", CHARMM's "SOD" in "SOD").
int IonElement(std::string_view name, std::string_view residue) {
  if (name != residue) return 0;
  for (const NamedIon& ion : kCharmmIons)
    if (ion.Name == name) return ion.Element;
  return ElementOfSymbol(WithoutCharge(name));
}

// The first letter after any digits and blanks: "1HB" is hydrogen, "CA"
// carbon, "OXT" oxygen.
int FirstLetterElement(const TypeName& columns) {
  for (char c : columns) {
    if (c == ' ' || IsDigit(c)) continue;
    return ElementOfName(TypeName{' ', c, ' ', ' '});
  }
  return 0;
}

// A four-character name from column 13 whose first letter is H: the
// archive gives such names to hydrogens ("HG21", "HE21", "HO5'"), whose
// first two letters would read as mercury, helium or holmium.
bool IsLongHydrogenName(const TypeName& columns) {
  return columns[0] == 'H' && IsLetter(columns[1]) && columns[2] != ' ' && columns[3] != ' ';
}

}  // namespace

bool IsStandardResidue(std::string_view residue) {
  const std::string name = UpperCase(residue);
  return Among(kAminoAcids, name) || Among(kNucleotides, name) || Among(kWaters, name) ||
         IsTerminalForm(name);
}

TypeName ElementTypeName(int element) {
  const char* symbol = ElementTable[element].Symbol;
  if (symbol[1] == ' ') return {' ', symbol[0], ' ', ' '};
  return {symbol[0], UpperCase(symbol[1]), ' ', ' '};
}

NamedType TypeOfPdbName(const TypeName& columns, std::string_view residue) {
  const int byColumns = ElementOfName(columns);
  const std::string residueName = UpperCase(Trim(residue, " "));
  const std::string_view name = Trim(std::string_view(columns.data(), columns.size()), " ");
  int element = 0;
  if (IsStandardResidue(residueName)) {
    element = FirstLetterElement(columns);
    if (element == 0) element = byColumns;
  } else if (const int ion = IonElement(name, residueName); ion != 0) {
    element = ion;
  } else if (IsLongHydrogenName(columns)) {
    element = kHydrogen;
  } else {
    element = byColumns != 0 ? byColumns : FirstLetterElement(columns);
  }
  if (element == byColumns) return {columns, false};
  return {ElementTypeName(element), true};
}

}  // namespace zelto
