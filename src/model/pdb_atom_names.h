// The element of a PDB atom name when the record gives no element symbol
// (columns 77-78 blank, as in files of older programs and of many
// simulation tools).
//
// The PDB columns say the element: a one-letter element sits in column 14
// (" CA " is carbon), a two-letter one starts in column 13 ("CA  " is
// calcium). Amber, CHARMM and many other tools write every name from
// column 13 ("CA  " for the alpha carbon, "HB1 ", "N   "), and the columns
// alone then read most atoms of a protein as no element or a metal. The
// residue tells the two apart, as the field's readers use it: in the
// standard residues (amino acids, nucleotides, water) every atom is H, C,
// N, O, S or P and its element is the first letter of its name after any
// digits; an ion's name is its residue's ("CA" in residue "CA" is calcium);
// in other residues the columns decide, and a name they read as no element
// takes its first letter.
#pragma once

#include <string_view>

#include "model/elements.h"

namespace zelto {

// The type name of an atom named `columns` (columns 13-16 as written,
// upper-cased, blank-padded; the one-letter rule for a digit in column 14
// already applied) in residue `residue` (columns 18-21, trimmed), when no
// element symbol is given. ByResidue: the residue changed the reading of
// the columns alone; Type is then the element's symbol name (" C  ").
struct NamedType {
  TypeName Type{};
  bool ByResidue = false;
};
NamedType TypeOfPdbName(const TypeName& columns, std::string_view residue);

// The residues whose atoms are all of H, C, N, O, S and P: the amino acids
// (with the protonation and terminal variants Amber and CHARMM name), the
// nucleotides and water. `residue` is trimmed, any letter case.
bool IsStandardResidue(std::string_view residue);

// The type name of element `element` (1 to 103): " C  ", "CL  ".
TypeName ElementTypeName(int element);

}  // namespace zelto
