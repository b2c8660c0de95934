// The format readers behind the format rows, and the type-name rules they
// use, declared for the format table and the tests.
#pragma once

#include <string>
#include <string_view>

#include "base/threads.h"
#include "model/elements.h"
#include "model/load_report.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/scan.h"

namespace zelto {

// The readers behind the format rows (formats.h); each runs on an open
// input, adds what it reads to a reset model and notes doubtful input in the
// report's warnings.
bool ReadPdb(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report);
bool ReadXyz(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report);
bool ReadMdl(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report);
bool ReadMol2(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
              LoadReport& report);
bool ReadAlchemy(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
                 LoadReport& report);
bool ReadCharmm(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
                LoadReport& report);
bool ReadCif(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report);

// How the PDB reader shares a large input among threads: a file of at least
// two pieces of `PieceBytes` (or one whose size is not known beforehand: a
// compressed file, a pipe) is read into memory whole, split at line ends
// into at most `Threads` pieces of at least `PieceBytes` each, and the
// pieces are scanned side by side. The result is the one reading line by
// line gives; one thread reads line by line.
struct PdbReading {
  size_t Threads = ConversionThreads();
  size_t PieceBytes = size_t{1} << 20;  // about 13,000 coordinate records
  // When set, receives the number of pieces the input was split into (0:
  // it was read line by line).
  size_t* PiecesUsed = nullptr;
};
bool ReadPdb(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report, const PdbReading& how);

// The next line of a block whose length the file announced. A file that
// ends early ends the block (the announced count is never trusted further
// than the file reaches); a read error fails the reader.
enum class CountedLine { Read, FileEnded, Failed };
inline CountedLine NextCountedLine(InputScanner& in) {
  if (AtEnd(in)) return CountedLine::FileEnded;
  return ReadLine(in) ? CountedLine::Read : CountedLine::Failed;
}

// A block of `announced` atoms or bonds (`what`: "atoms", "bonds") whose
// file ended after `read` of them: the warning "ended after 3 of 5 atoms".
// Nothing when every one was read.
void NoteEndedEarly(LoadReport& report, int32_t read, int32_t announced, std::string_view what);

// The coordinate records a reader left out because their line ends before
// the coordinates are whole (a download cut short): an atom there would
// stand at a made-up place. Told once per load, by the first such line:
// "line 7 is cut short; its atom is left out (and 2 more)".
struct CutRecords {
  uint64_t FirstLine = 0;
  uint64_t Count = 0;
  void Note(uint64_t line) {
    if (Count++ == 0) FirstLine = line;
  }
  void Tell(LoadReport& report) const;
};

// The atoms a reader left out because a coordinate is no finite number
// ("nan", "inf", "****", a missing value) or lies beyond kCoordinateLimit
// (scan.h): the atom would stand at a made-up place, or so far from the
// others that the scene is lost in its size. Told once per load, by the
// first such atom: "line 7 has a coordinate that is not a number within
// 1,000,000 Angstrom of the origin; its atom is left out (and 2 more)".
struct UnplacedAtoms {
  std::string First;  // where the first was: "line 7"
  uint64_t Count = 0;
  void Note(uint64_t line) {
    if (Count++ == 0) First = "line " + std::to_string(line);
  }
  void NoteAt(std::string_view where) {
    if (Count++ == 0) First = where;
  }
  void Tell(LoadReport& report) const;
};

// The fixed-column line reaches column `col`: a coordinate field that ends
// there is whole.
inline bool ReachesColumn(const InputScanner& in, int col) {
  return in.LineLength >= static_cast<size_t>(col);
}

// The id of the last text one archive field had: consecutive atoms mostly
// share their residue and chain, so most atoms need no table lookup.
struct RecentName {
  std::string Text;
  uint32_t Id = 0;
};
uint32_t CachedNameId(Model& model, RecentName& recent, std::string_view text);

// After a reader counted the models or records of a file: false, with the
// message "there is no model 4: the file holds 3 models", when the chosen
// one is not among them; true when it is.
bool ChosenPartExists(MessageSink& messages, std::string_view kind, int chosen, int found);

inline constexpr const char* kTooManyTypes = "Too many new atom types";

// The type name of a PDB coordinate record: the atom name in columns 13 to
// 16, corrected by a known element symbol in columns 77 and 78 or, where
// there is none, read with its residue as context (pdb_atom_names.h).
// ByResidue: the residue changed what the name alone would say.
struct PdbType {
  TypeName Type{};
  bool ByResidue = false;
};
PdbType PdbAtomType(std::string_view line);
TypeName PdbTypeName(std::string_view line);
inline TypeName PdbTypeName(const InputScanner& in) {
  return PdbTypeName(CurrentLine(in));
}

// The type name of an element symbol ("Cl" -> "CL  ", "C" -> " C  "); the
// first letter keeps its case, so lower-case symbols name no element.
TypeName SymbolTypeName(std::string_view text);

// The type name of a Sybyl atom type ("C.ar" -> " C  ", "N.pl3" -> " N3 ",
// "Cl" -> "CL  ").
TypeName Mol2TypeName(std::string_view type);

// The type name of an Alchemy atom line (columns 7 to 10), with the aliases
// of aromatic and planar types.
TypeName AlchemyTypeName(const InputScanner& in);

// Scales the molecule so that the first single bond between two plain
// carbons (type index 2) in the bond list is 1.54 Angstrom long (the MDL
// reader does so for 2-D drawings only).
void RescaleToCarbonBond(Model& model);

}  // namespace zelto
