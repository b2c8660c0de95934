// The selection language: which atoms of the molecule a short text names,
// in the manner of the field's viewers ("protein and chain A", "not water",
// "within 5 of ligand", "resi 10-40 or resname HEM").
//
//   selection := term | selection "or" selection | selection "and" selection
//   term      := "not" term | "within" DISTANCE "of" term | "(" selection ")"
//              | KEYWORD | PROPERTY VALUE...
//
// "not" and "within ... of" bind tightest, then "and", then "or". Words are
// matched without regard to letter case, except chain ids. A value that is
// spelt like a word of the language is written in quotes (resname "ALL").
// Every word of the language is a row of SelectionWords(), which the help
// texts list.
//
// A text is parsed once into a postfix program (ParseSelection); running it
// over a molecule (SelectAtoms) gives one flag per atom. Parsing reports the
// first fault with the column it is at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.h"
#include "model/model.h"

namespace zelto {

enum class SelectionOp : uint8_t {
  // Keywords, which take no value.
  All,
  Protein,
  Nucleic,
  Polymer,
  Water,
  Ion,
  Ligand,
  Hydrogen,
  // Properties, which take one or more values.
  Chain,
  ResidueName,
  ResidueNumber,
  AtomName,
  Element,
  // Operators, applied to the flags the earlier steps left.
  Not,
  Within,
  And,
  Or,
};

// One word of the language, for the parser and the help.
struct SelectionWord {
  std::string_view Word;
  SelectionOp Op;
  std::string_view Arguments;  // as the help shows them; empty for a keyword
  std::string_view Meaning;
};

const std::vector<SelectionWord>& SelectionWords();

// A range of residue numbers, both ends included. A single number written
// with an insertion code ("52A") matches that code only.
struct ResidueNumberRange {
  int32_t First = 0, Last = 0;
  char InsertionCode = 0;  // 0: any
};

// One step of the postfix program.
struct SelectionStep {
  SelectionOp Op = SelectionOp::All;
  std::vector<std::string> Words;           // Chain, ResidueName, AtomName
  std::vector<int> Elements;                // Element: element numbers
  std::vector<ResidueNumberRange> Numbers;  // ResidueNumber
  double Distance = 0;                      // Within: Angstrom
};

struct Selection {
  std::string Text;                  // as the user wrote it
  std::vector<SelectionStep> Steps;  // postfix: operands before their operator
};

struct SelectionError {
  size_t Column = 0;  // from 1, counting characters (not bytes) of the text
  std::string Message;
};

struct ParsedSelection {
  Selection Value;
  std::optional<SelectionError> Error;
  bool Ok() const { return !Error.has_value(); }
};

// The deepest nesting of parentheses and prefix operators a text may have.
constexpr int kMaxSelectionDepth = 200;
// The largest distance "within" takes, in Angstrom.
constexpr double kMaxWithinDistance = 10000;

ParsedSelection ParseSelection(std::string_view text);

// "column 12: ..." with the selection quoted, as both programs say it:
// `selection "protein and": column 12: a selection is missing after "and"`.
std::string SelectionErrorText(std::string_view text, const SelectionError& error);
// `the selection "chain Z" matches no atom`.
std::string SelectionMatchesNothingText(std::string_view text);

// One flag per atom of the molecule, in file order: 1 where the selection
// takes the atom. Empty without a molecule.
std::vector<uint8_t> SelectAtoms(const Model& model, const TypeTable& types,
                                 const Selection& selection);

size_t CountSelected(const std::vector<uint8_t>& flags);

// Which atoms a scene shows of what the user chose: the selection's atoms
// (every atom for an empty text), without water when `hideWater`. Shown is
// empty when every atom is shown; Error says why nothing can be shown (a
// selection that does not parse, or that leaves no atom).
struct AtomFilter {
  std::vector<uint8_t> Shown;
  std::string Error;
  bool Ok() const { return Error.empty(); }
  bool Takes(size_t atom) const { return Shown.empty() || Shown[atom] != 0; }
};

AtomFilter FilterAtoms(const Model& model, const TypeTable& types, std::string_view selection,
                       bool hideWater);

}  // namespace zelto
