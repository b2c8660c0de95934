// The Brookhaven PDB reader: atoms from ATOM and HETATM records of the first
// model, bonds and bond orders from its CONECT records. Of an atom given in
// several alternate locations (a character in column 17) only the first
// record is kept, so that one conformer is read and no bond joins two.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/readers.h"

namespace zelto {

namespace {

constexpr int32_t kMissingCoordinate = 9999000;  // 9999.000, a position the file lacks

struct PdbReader {
  InputScanner& in;
  Model& model;
  TypeTable& types;
  MessageSink& messages;
  // The bond made for each pair of serials (lower serial in the high half).
  // A pair gets at most one bond, so this finds what a walk of the bond list
  // from the front would find, without the walk.
  std::unordered_map<uint64_t, Bond*> bondOfPair;
  // A file with many new names would otherwise raise one box per atom.
  bool typeRefusalShown = false;
  RecentName atomName, residueName, chain;
  // Atoms already read in one of their alternate locations: atom name,
  // residue name, chain, residue number and insertion code.
  std::unordered_set<std::string> alternateSeen;
  int lineNumber = 0;  // of the current line, from 1
  CutRecords cut;      // coordinate records left out for their line ending early
};

// The z field (columns 47-54) is whole: the line reaches column 54, or the
// field's decimal point has its three decimals before the line ends (a
// record written one column short of the standard).
bool HasWholeZ(const InputScanner& in) {
  if (in.LineLength >= 54) return true;
  for (int col = 47; col <= 51; ++col)
    if (ColumnChar(in, col) == '.')
      return static_cast<size_t>(col + 3) <= in.LineLength && ColumnChar(in, col + 3) >= '0' &&
             ColumnChar(in, col + 3) <= '9';
  return false;
}

bool StartsWith(const InputScanner& in, std::string_view text) {
  return std::string_view(in.LineBuffer.data(), in.LineLength).starts_with(text);
}

// The element of a right-justified symbol in columns 77 and 78 (any case),
// with the type name that symbol stands for; element 0 when the columns hold
// no known symbol. Deuterium (" D") is hydrogen, as a name starting with D is.
int ElementColumn(const InputScanner& in, TypeName& name) {
  const char first = UpperCase(ColumnChar(in, 77)), second = UpperCase(ColumnChar(in, 78));
  if (!IsLetter(second) || (first != ' ' && !IsLetter(first))) return 0;
  const bool oneLetter = first == ' ';
  if (oneLetter && second == 'D') {
    name = TypeName{' ', 'D', ' ', ' '};
    return ElementOfName(name);
  }
  for (int e = 1; e < kElementCount; ++e) {
    const char* symbol = ElementTable[e].Symbol;
    const bool match = oneLetter ? (symbol[0] == second && symbol[1] == ' ')
                                 : (symbol[0] == first && UpperCase(symbol[1]) == second);
    if (!match) continue;
    name = oneLetter ? TypeName{' ', second, ' ', ' '} : TypeName{first, second, ' ', ' '};
    return e;
  }
  return 0;
}

std::string_view Columns(const InputScanner& in, int col, int width) {
  const size_t from = static_cast<size_t>(col - 1);
  if (from >= in.LineLength) return {};
  return {in.LineBuffer.data() + from, std::min<size_t>(width, in.LineLength - from)};
}

// Atom name, residue, chain, occupancy and B-factor of a coordinate record.
void PdbArchiveFields(PdbReader& r, Atom& atom) {
  const InputScanner& in = r.in;
  atom.AtomName = CachedNameId(r.model, r.atomName, Trimmed(Columns(in, 13, 4)));
  atom.ResidueName = CachedNameId(r.model, r.residueName, Trimmed(Columns(in, 18, 4)));
  atom.Chain = CachedNameId(r.model, r.chain, Trimmed(Columns(in, 22, 1)));
  atom.ResidueNumber = IntOfText(Columns(in, 23, 4));
  atom.InsertionCode = ColumnChar(in, 27);
  if (const std::string_view occupancy = Trimmed(Columns(in, 55, 6)); !occupancy.empty())
    atom.Occupancy = static_cast<float>(RealOfWord(occupancy));
  atom.BFactor = static_cast<float>(RealOfWord(Trimmed(Columns(in, 61, 6))));
}

void PdbConnect(PdbReader& r, int32_t a, int32_t b) {
  const uint64_t key = uint64_t(uint32_t(a)) << 32 | uint32_t(b);
  if (auto found = r.bondOfPair.find(key); found != r.bondOfPair.end()) {
    uint8_t& flags = found->second->Flags;
    if (flags & OrderSingle) {
      flags = (flags & ~OrderSingle) | OrderDouble;
    } else if (flags & OrderDouble) {
      flags = (flags & ~OrderDouble) | OrderTriple;
    }
    return;
  }
  const uint32_t before = r.model.BondCount;
  AddFileBond(r.model, a, b, OrderSingle, r.messages);
  if (r.model.BondCount != before)
    r.bondOfPair.emplace(key, &r.model.CurrentMolecule->BondList.front());
}

void PdbConnectRecord(PdbReader& r) {
  const InputScanner& in = r.in;
  const int32_t a = ColumnInt(in, 7, 5);
  const int32_t b = ColumnInt(in, 12, 5);
  if (a > 0 && b > a) PdbConnect(r, a, b);
  // Each further partner counts only when the line reaches its field.
  for (int col = 17; col <= 27 && in.LineLength >= static_cast<size_t>(col); col += 5) {
    const int32_t c = ColumnInt(in, col, 5);
    if (c > 0 && c > a) PdbConnect(r, a, c);
  }
}

// A record of an atom in an alternate location after the first one met.
bool IsLaterAlternate(PdbReader& r) {
  const InputScanner& in = r.in;
  if (ColumnChar(in, 17) == ' ') return false;
  std::string key(Columns(in, 13, 4));  // atom name
  key.resize(4, ' ');
  for (int col = 18; col <= 27; ++col) key += ColumnChar(in, col);  // residue .. insertion code
  return !r.alternateSeen.insert(std::move(key)).second;
}

void PdbAtomRecord(PdbReader& r) {
  const InputScanner& in = r.in;
  if (ColumnChar(in, 13) == ' ' && ColumnChar(in, 14) == 'Q') return;  // pseudo-atom
  // A record that ends before its z field (a download cut short) would put
  // an atom at a made-up place; it is left out and the load says so.
  if (!HasWholeZ(in)) {
    r.cut.Note(uint64_t(r.lineNumber));
    return;
  }
  const int32_t x = PdbCoord(in, 31), y = PdbCoord(in, 39), z = PdbCoord(in, 47);
  if (x == kMissingCoordinate && y == kMissingCoordinate && z == kMissingCoordinate) return;
  if (IsLaterAlternate(r)) return;

  Atom* atom = NewAtom(r.model, r.messages);
  if (!atom) return;
  const std::optional<uint8_t> type = TypeIndexOf(r.types, PdbTypeName(in), kPdbTypeLimit);
  if (!type) {
    if (!r.typeRefusalShown) r.messages.DebugMessage(kTooManyTypes);
    r.typeRefusalShown = true;
    r.model.CurrentMolecule->AtomList.pop_back();  // not yet indexed by number
    return;
  }
  atom->TypeIndex = *type;
  // A negative serial wraps above every number a CONECT record can name.
  atom->Number = static_cast<uint32_t>(ColumnInt(in, 7, 5));
  atom->X = x / 4;
  atom->Y = y / 4;
  atom->Z = z / 4;
  PdbArchiveFields(r, *atom);
  FinishAtom(r.model, r.types, *atom);
}

}  // namespace

TypeName PdbTypeName(const InputScanner& in) {
  TypeName name;
  if (IsDigit19(ColumnChar(in, 14))) {
    name = {' ', UpperCase(ColumnChar(in, 13)), ' ', ' '};  // the element alone in column 13
  } else {
    for (int i = 0; i < 4; ++i) name[i] = UpperCase(ColumnChar(in, 13 + i));
  }
  // Modern files give the element in columns 77-78; it decides where the
  // name alone would read a four-character hydrogen name ("HG21") as a
  // two-letter element.
  TypeName symbolName;
  const int symbolElement = ElementColumn(in, symbolName);
  if (symbolElement != 0 && symbolElement != ElementOfName(name)) return symbolName;
  return name;
}

bool ReadPdb(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report) {
  PdbReader r{in, model, types, messages, {}, false, {}, {}, {}, {}, 0, {}};
  // MODEL records number the models in file order; records before the first
  // belong to the first. Only the chosen model and the connections within it
  // are read; the rest of the file is scanned to count the models.
  int models = 0;
  bool taking = model.Choice.Model == 1, sawAtoms = false;
  while (!AtEnd(in)) {
    if (!ReadLine(in)) return false;
    ++r.lineNumber;
    if (StartsWith(in, "ATOM") || StartsWith(in, "HETA")) {
      sawAtoms = true;
      if (taking) PdbAtomRecord(r);
    } else if (StartsWith(in, "CONE")) {
      if (taking) PdbConnectRecord(r);
    } else if (StartsWith(in, "MODEL")) {
      ++models;
      taking = models == model.Choice.Model;
    } else if (StartsWith(in, "ENDM")) {
      taking = false;  // later models and their connections are not read
    } else if (StartsWith(in, "END")) {
      break;
    }
  }
  r.cut.Tell(report);
  model.Parts.Models = std::max(models, sawAtoms ? 1 : 0);
  if (model.Choice.Model == 1 && !sawAtoms) return true;  // a file without atoms loads
  return ChosenPartExists(messages, "model", model.Choice.Model, model.Parts.Models);
}

}  // namespace zelto
