// The Brookhaven PDB reader: atoms from ATOM and HETATM records of the first
// model, bonds and bond orders from its CONECT records, helices and strands
// from the HELIX and SHEET records of the header. Of an atom given in
// several alternate locations (a character in column 17) only the first
// record is kept, so that one conformer is read and no bond joins two.
//
// Each line is first scanned into a PdbRecord (its kind and its fields
// converted), then the record is applied to the model in file order. A small
// input is read line by line and each record applied at once. A large one is
// read into memory whole, split into pieces at line ends, and the pieces are
// scanned side by side on the conversion's threads (the scanning is most of
// the work); the records are then applied in file order on the calling
// thread. An input whose size is not known (a compressed file, a pipe) is
// cut into pieces while it is read: one thread reads and decompresses, the
// others scan the pieces read so far, and each piece is freed once applied,
// so the read costs about its decompression and holds a few pieces at a
// time. Every way cuts lines by the same rules (scan.h) and applies the same
// records, so they make the same model, warnings and line numbers.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/pdb_atom_names.h"
#include "model/readers.h"

namespace zelto {

namespace {

constexpr int32_t kMissingCoordinate = 9999000;  // 9999.000, a position the file lacks

enum class RecordKind : uint8_t { Other, Atom, Connect, Model, EndModel, End, Helix, Sheet };

// What a coordinate record gives: an atom, or the reason it gives none.
enum class AtomState : uint8_t {
  Whole,
  Pseudo,         // a pseudo-atom (" Q" name)
  CutShort,       // the line ends before the z field
  Unplaced,       // a coordinate is "nan" or "inf"
  NoCoordinates,  // all three coordinates are 9999.000
  Unreadable,     // out of their columns, and not three numbers between blanks
};

// A trimmed archive text of at most four characters packed into one number
// (first character lowest, 0 for the empty text); the texts hold no NUL, so
// different texts pack differently.
using PackedName = uint32_t;

// The fields of one line that the reader uses, converted.
struct PdbRecord {
  RecordKind Kind = RecordKind::Other;
  AtomState State = AtomState::Whole;
  bool Alternate = false;       // column 17 names an alternate location
  bool ByBlanks = false;        // the coordinates were out of their columns
  bool ByResidue = false;       // the residue decided the element (pdb_atom_names.h)
  uint8_t FurtherPartners = 0;  // CONECT: the fields from column 17 on the line reaches
  uint8_t Element = 0;          // of Type
  TypeName Type{};
  uint32_t Line = 0;   // from 1, counted from the first line of the piece
  int32_t Serial = 0;  // the atom, or the first atom of a CONECT record
  union {
    struct {
      int32_t X, Y, Z;
      int32_t ResidueNumber;
    } Place;
    int32_t Partners[4];  // CONECT: the partners in columns 12, 17, 22 and 27
    struct {
      int32_t First, Last;  // residue numbers
      int32_t Class;        // HELIX: the helix class
    } Range;
  } Values{};
  float Occupancy = 1.0f, BFactor = 0.0f;
  PackedName AtomName = 0, ResidueName = 0, Chain = 0;
  // Columns 13 to 27 (atom name to insertion code), blank-padded; HELIX and
  // SHEET: the chain and the first and last insertion codes.
  char Head[15] = {};
};

bool StartsWith(std::string_view line, std::string_view text) {
  return line.starts_with(text);
}

RecordKind KindOf(std::string_view line) {
  if (StartsWith(line, "ATOM") || StartsWith(line, "HETA")) return RecordKind::Atom;
  if (StartsWith(line, "CONE")) return RecordKind::Connect;
  if (StartsWith(line, "MODEL")) return RecordKind::Model;
  if (StartsWith(line, "ENDM")) return RecordKind::EndModel;
  if (StartsWith(line, "END")) return RecordKind::End;
  if (StartsWith(line, "HELIX")) return RecordKind::Helix;
  if (StartsWith(line, "SHEET")) return RecordKind::Sheet;
  return RecordKind::Other;
}

// The z field (columns 47-54) is whole: the line reaches column 54, or the
// field's decimal point has its three decimals before the line ends (a
// record written one column short of the standard).
bool HasWholeZ(std::string_view line) {
  if (line.size() >= 54) return true;
  for (int col = 47; col <= 51; ++col)
    if (ColumnChar(line, col) == '.')
      return static_cast<size_t>(col + 3) <= line.size() && IsDigit(ColumnChar(line, col + 3));
  return false;
}

// The element of a right-justified symbol in columns 77 and 78 (any case),
// with the type name that symbol stands for; element 0 when the columns hold
// no known symbol. Deuterium (" D") is hydrogen, as a name starting with D is.
int ElementColumn(std::string_view line, TypeName& name) {
  const char first = UpperCase(ColumnChar(line, 77)), second = UpperCase(ColumnChar(line, 78));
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

std::string_view Columns(std::string_view line, int col, int width) {
  const size_t from = static_cast<size_t>(col - 1);
  if (from >= line.size()) return {};
  return line.substr(from, static_cast<size_t>(width));
}

PackedName Packed(std::string_view text) {
  PackedName packed = 0;
  for (size_t i = 0; i < text.size() && i < 4; ++i)
    packed |= PackedName(static_cast<unsigned char>(text[i])) << (8 * i);
  return packed;
}

std::string_view Unpacked(const PackedName& packed, char (&text)[4]) {
  size_t length = 0;
  for (; length < 4 && (packed >> (8 * length)) & 0xFF; ++length)
    text[length] = static_cast<char>((packed >> (8 * length)) & 0xFF);
  return {text, length};
}

// An 8.3 field of columns col .. col+7 as the fixed-column reading takes
// it: its decimal point in column col+4, or in col+3 with four decimals
// filling the field. A field shifted by a column or two (a writer that let
// a wide number push the rest along, or that counted columns from another
// place) would otherwise read ten or a hundred times too small or large.
bool FitsColumns(std::string_view line, int col) {
  if (ColumnChar(line, col + 4) == '.') return true;
  if (ColumnChar(line, col + 3) != '.') return false;
  for (int c = col + 4; c <= col + 7; ++c)
    if (!IsDigit(ColumnChar(line, c))) return false;
  return true;
}

// A word as a fixed-point writer prints a number: an optional sign, digits
// and one decimal point.
bool IsDecimalWord(std::string_view word) {
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
  bool point = false, digit = false;
  for (char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (IsDigit(c)) {
      digit = true;
    } else {
      return false;
    }
  }
  return point && digit;
}

// The coordinates of a record whose fields are out of their columns, as the
// words between blanks after the residue columns: three decimal words, then
// the occupancy and the B-factor when the words that follow are numbers.
// False when the line does not hold three such words.
bool ScanCoordinatesByBlanks(std::string_view line, int32_t (&thousandths)[3], PdbRecord& record) {
  constexpr size_t kFrom = 27;  // column 28, after the insertion code
  if (line.size() <= kFrom) return false;
  size_t pos = kFrom;
  // A word across column 28 is a coordinate moved left when it holds a
  // decimal point, and otherwise the end of a residue number moved right.
  if (line[kFrom - 1] != ' ' && line[kFrom] != ' ') {
    size_t start = kFrom - 1, end = kFrom;
    while (start > 22 && line[start - 1] != ' ') --start;
    while (end < line.size() && line[end] != ' ') ++end;
    pos = line.substr(start, end - start).find('.') != std::string_view::npos ? start : end;
  }
  std::string_view words[5];
  int count = 0;
  while (count < 5) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    if (pos == start) break;
    words[count++] = line.substr(start, pos - start);
  }
  if (count < 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!IsDecimalWord(words[i])) return false;
    constexpr int64_t kLimit = 2147483647;
    thousandths[i] =
        static_cast<int32_t>(std::clamp<int64_t>(DecimalFixed(words[i], 3), -kLimit, kLimit));
  }
  if (count > 3 && IsDecimalWord(words[3]))
    record.Occupancy = static_cast<float>(RealOfWord(words[3]));
  if (count > 4 && IsDecimalWord(words[4]))
    record.BFactor = static_cast<float>(RealOfWord(words[4]));
  return true;
}

void ScanAtomFields(std::string_view line, PdbRecord& record) {
  if (ColumnChar(line, 13) == ' ' && ColumnChar(line, 14) == 'Q') {
    record.State = AtomState::Pseudo;
    return;
  }
  // A record that ends before its z field (a download cut short) would put
  // an atom at a made-up place; it is left out and the load says so.
  if (!HasWholeZ(line)) {
    record.State = AtomState::CutShort;
    return;
  }
  // "nan" or "inf" among the coordinates, in their columns or not, is no
  // place for an atom.
  if (HoldsNonFiniteWord(Columns(line, 31, 24))) {
    record.State = AtomState::Unplaced;
    return;
  }
  int32_t xyz[3];
  record.ByBlanks = !FitsColumns(line, 31) || !FitsColumns(line, 39) || !FitsColumns(line, 47);
  if (!record.ByBlanks) {
    xyz[0] = PdbCoord(line, 31), xyz[1] = PdbCoord(line, 39), xyz[2] = PdbCoord(line, 47);
    if (const std::string_view occupancy = Trim(Columns(line, 55, 6), " "); !occupancy.empty())
      record.Occupancy = static_cast<float>(RealOfWord(occupancy));
    record.BFactor = static_cast<float>(RealOfWord(Trim(Columns(line, 61, 6), " ")));
  } else if (!ScanCoordinatesByBlanks(line, xyz, record)) {
    record.State = AtomState::Unreadable;
    return;
  }
  if (xyz[0] == kMissingCoordinate && xyz[1] == kMissingCoordinate &&
      xyz[2] == kMissingCoordinate) {
    record.State = AtomState::NoCoordinates;
    return;
  }
  record.Alternate = ColumnChar(line, 17) != ' ';
  for (int i = 0; i < 15; ++i) record.Head[i] = ColumnChar(line, 13 + i);
  const PdbType type = PdbAtomType(line);
  record.Type = type.Type;
  record.ByResidue = type.ByResidue;
  record.Element = static_cast<uint8_t>(ElementOfName(record.Type));
  record.Serial = ColumnInt(line, 7, 5);
  record.Values.Place.X = xyz[0] / 4;
  record.Values.Place.Y = xyz[1] / 4;
  record.Values.Place.Z = xyz[2] / 4;
  record.AtomName = Packed(Trim(Columns(line, 13, 4), " "));
  record.ResidueName = Packed(Trim(Columns(line, 18, 4), " "));
  record.Chain = Packed(Trim(Columns(line, 22, 1), " "));
  record.Values.Place.ResidueNumber = IntOfText(Columns(line, 23, 4));
}

void ScanConnectFields(std::string_view line, PdbRecord& record) {
  record.Serial = ColumnInt(line, 7, 5);
  record.Values.Partners[0] = ColumnInt(line, 12, 5);
  // Each further partner counts only when the line reaches its field.
  for (int col = 17; col <= 27 && line.size() >= static_cast<size_t>(col); col += 5)
    record.Values.Partners[++record.FurtherPartners] = ColumnInt(line, col, 5);
}

// HELIX: chain in column 20, first residue in 22-26, last in 34-38, class
// in 39-40. SHEET: chain in 22, first residue in 23-27, last in 34-38. A
// record cut before its last residue states nothing and is left out.
void ScanRangeFields(std::string_view line, PdbRecord& record) {
  if (line.size() < 37) {
    record.Kind = RecordKind::Other;
    return;
  }
  const bool helix = record.Kind == RecordKind::Helix;
  const int chain = helix ? 20 : 22, first = helix ? 22 : 23;
  record.Head[0] = ColumnChar(line, chain);
  record.Head[1] = ColumnChar(line, first + 4);
  record.Head[2] = ColumnChar(line, 38);
  record.Values.Range.First = IntOfText(Columns(line, first, 4));
  record.Values.Range.Last = IntOfText(Columns(line, 34, 4));
  record.Values.Range.Class = helix ? IntOfText(Columns(line, 39, 2)) : 0;
}

void ScanFields(std::string_view line, PdbRecord& record) {
  if (record.Kind == RecordKind::Atom) ScanAtomFields(line, record);
  if (record.Kind == RecordKind::Connect) ScanConnectFields(line, record);
  if (record.Kind == RecordKind::Helix || record.Kind == RecordKind::Sheet)
    ScanRangeFields(line, record);
}

// HELIX and SHEET records hold for every model of the file.
bool IsHeaderRecord(RecordKind kind) {
  return kind == RecordKind::Helix || kind == RecordKind::Sheet;
}

// Remembers the id of each archive text met: most atoms repeat the names of
// earlier ones, and a look-up here is cheaper than one in the name table. A
// text whose slot holds another is looked up there again, so the ids are
// those the name table gives in file order.
struct NameIds {
  static constexpr int kSlotBits = 12;
  std::vector<uint64_t> Slots = std::vector<uint64_t>(size_t{1} << kSlotBits);  // text << 32 | id

  uint32_t Of(Model& model, PackedName text) {
    if (text == 0) return 0;
    uint64_t& slot = Slots[(text * 0x9E3779B1u) >> (32 - kSlotBits)];
    if (slot >> 32 == text) return static_cast<uint32_t>(slot);
    char buffer[4];
    try {
      const uint32_t id = NameId(model, Unpacked(text, buffer));
      slot = uint64_t{text} << 32 | id;
      return id;
    } catch (const std::bad_alloc&) {
      // Only a name is lost; the atom itself is still read. The next record
      // that needs memory reports the shortage.
      return 0;
    }
  }
};

// The type index of each type name met, in the same way: the table only
// grows, so the index a name has once stays its index.
struct TypeIds {
  static constexpr int kSlotBits = 8;
  std::array<uint64_t, size_t{1} << kSlotBits> Slots{};  // name << 8 | index

  std::optional<uint8_t> Of(TypeTable& types, const TypeName& name) {
    uint32_t packed = 0;
    std::memcpy(&packed, name.data(), 4);
    uint64_t& slot = Slots[(packed * 0x9E3779B1u) >> (32 - kSlotBits)];
    if (slot != 0 && uint32_t(slot >> 8) == packed) return static_cast<uint8_t>(slot & 0xFF);
    const std::optional<uint8_t> index = TypeIndexOf(types, name, kPdbTypeLimit);
    if (index) slot = uint64_t{packed} << 8 | *index;
    return index;
  }
};

// The lines of the atoms a warning is about: the first, and how many.
struct NotedLines {
  uint64_t First = 0, Count = 0;
  void Note(uint64_t line) {
    if (Count++ == 0) First = line;
  }
};

// What applying the records keeps from one to the next.
struct PdbReader {
  Model& model;
  TypeTable& types;
  MessageSink& messages;
  // The bond made for each pair of serials (lower serial in the high half).
  // A pair gets at most one bond, so this finds what a walk of the bond list
  // from the front would find, without the walk.
  std::unordered_map<uint64_t, Bond*> bondOfPair{};
  // A file with many new names would otherwise raise one box per atom.
  bool typeRefusalShown = false;
  NameIds names{};
  TypeIds typeIds{};
  // Atoms already read in one of their alternate locations: atom name,
  // residue name, chain, residue number and insertion code.
  std::unordered_set<std::string> alternateSeen{};
  CutRecords cut{};          // coordinate records left out for their line ending early
  UnplacedAtoms unplaced{};  // and for a coordinate that is no number
  NotedLines byBlanks{};     // atoms whose coordinates were read between blanks
  NotedLines byResidue{};    // atoms whose residue decided their element
  uint64_t unreadable = 0;   // the line of coordinates that could not be read
  // MODEL records number the models in file order; records before the first
  // belong to the first. Only the chosen model and the connections within it
  // are read; the rest of the file is scanned to count the models.
  int models = 0;
  bool taking = false, sawAtoms = false;
};

void Connect(PdbReader& r, int32_t a, int32_t b) {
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

void ApplyConnect(PdbReader& r, const PdbRecord& record) {
  const int32_t a = record.Serial;
  if (a > 0 && record.Values.Partners[0] > a) Connect(r, a, record.Values.Partners[0]);
  for (int i = 1; i <= record.FurtherPartners; ++i) {
    const int32_t c = record.Values.Partners[i];
    if (c > 0 && c > a) Connect(r, a, c);
  }
}

// A record of an atom in an alternate location after the first one met.
bool IsLaterAlternate(PdbReader& r, const PdbRecord& record) {
  if (!record.Alternate) return false;
  std::string key(record.Head, 4);                // atom name
  key.append(record.Head + 5, record.Head + 15);  // residue .. insertion code
  return !r.alternateSeen.insert(std::move(key)).second;
}

void ApplyAtom(PdbReader& r, const PdbRecord& record, uint64_t line) {
  switch (record.State) {
    case AtomState::Whole:
      break;
    case AtomState::CutShort:
      r.cut.Note(line);
      return;
    case AtomState::Unplaced:
      r.unplaced.Note(line);
      return;
    case AtomState::Unreadable:
      // The load fails once the file is read (a damaged compressed file
      // says so first).
      if (r.unreadable == 0) r.unreadable = line;
      return;
    case AtomState::Pseudo:
    case AtomState::NoCoordinates:
      return;
  }
  if (IsLaterAlternate(r, record)) return;
  if (record.ByBlanks) r.byBlanks.Note(line);
  if (record.ByResidue) r.byResidue.Note(line);

  Atom* atom = NewAtom(r.model, r.messages);
  if (!atom) return;
  const std::optional<uint8_t> type = r.typeIds.Of(r.types, record.Type);
  if (!type) {
    if (!r.typeRefusalShown) r.messages.DebugMessage(kTooManyTypes);
    r.typeRefusalShown = true;
    r.model.CurrentMolecule->AtomList.pop_back();  // not yet indexed by number
    return;
  }
  atom->TypeIndex = *type;
  // A negative serial wraps above every number a CONECT record can name.
  atom->Number = static_cast<uint32_t>(record.Serial);
  atom->X = record.Values.Place.X;
  atom->Y = record.Values.Place.Y;
  atom->Z = record.Values.Place.Z;
  atom->AtomName = r.names.Of(r.model, record.AtomName);
  atom->ResidueName = r.names.Of(r.model, record.ResidueName);
  atom->Chain = r.names.Of(r.model, record.Chain);
  atom->ResidueNumber = record.Values.Place.ResidueNumber;
  atom->InsertionCode = record.Head[14];
  atom->Occupancy = record.Occupancy;
  atom->BFactor = record.BFactor;
  FinishAtomOfElement(r.model, *atom, record.Element);
}

void ApplyRange(PdbReader& r, const PdbRecord& record) {
  StructureRange range;
  range.Kind = record.Kind == RecordKind::Helix ? HelixOfPdbClass(record.Values.Range.Class)
                                                : Structure::Strand;
  if (record.Head[0] != ' ') range.Chain.assign(1, record.Head[0]);
  range.FirstNumber = record.Values.Range.First;
  range.LastNumber = record.Values.Range.Last;
  range.FirstInsertion = record.Head[1];
  range.LastInsertion = record.Head[2];
  try {
    r.model.StructureRanges.push_back(std::move(range));
  } catch (const std::bad_alloc&) {
    // Only a range is lost; the atoms are still read.
  }
}

// Applies one record found on line `line`. False at an END record: the
// reading stops there.
bool Apply(PdbReader& r, const PdbRecord& record, uint64_t line) {
  switch (record.Kind) {
    case RecordKind::Atom:
      r.sawAtoms = true;
      if (r.taking) ApplyAtom(r, record, line);
      return true;
    case RecordKind::Connect:
      if (r.taking) ApplyConnect(r, record);
      return true;
    case RecordKind::Model:
      ++r.models;
      r.taking = r.models == r.model.Choice.Model;
      return true;
    case RecordKind::EndModel:
      r.taking = false;  // later models and their connections are not read
      return true;
    case RecordKind::End:
      return false;
    case RecordKind::Helix:
    case RecordKind::Sheet:
      ApplyRange(r, record);
      return true;
    case RecordKind::Other:
      return true;
  }
  return true;
}

bool Finish(PdbReader& r, LoadReport& report) {
  if (r.unreadable != 0) {
    r.messages.DebugMessage("line " + std::to_string(r.unreadable) +
                            ": the coordinates are out of their columns (the decimal points "
                            "belong in columns 35, 43 and 51) and are not three numbers "
                            "between blanks");
    return false;
  }
  r.cut.Tell(report);
  r.unplaced.Tell(report);
  if (r.byBlanks.Count != 0)
    report.Warnings.push_back(
        "line " + std::to_string(r.byBlanks.First) +
        " has its coordinates out of their columns (the decimal points belong in columns 35, "
        "43 and 51); they were read between the blanks" +
        (r.byBlanks.Count > 1 ? " (and " + std::to_string(r.byBlanks.Count - 1) + " more)"
                              : std::string()));
  if (r.byResidue.Count != 0)
    report.Warnings.push_back("the elements of " + std::to_string(r.byResidue.Count) +
                              (r.byResidue.Count == 1 ? " atom were" : " atoms were") +
                              " inferred from the atom and residue names, as the file gives "
                              "no element symbols (columns 77-78) and the names are not in "
                              "their columns (the first on line " +
                              std::to_string(r.byResidue.First) + ")");
  r.model.Parts.Models = std::max(r.models, r.sawAtoms ? 1 : 0);
  if (r.model.Choice.Model == 1 && !r.sawAtoms) return true;  // a file without atoms loads
  return ChosenPartExists(r.messages, "model", r.model.Choice.Model, r.model.Parts.Models);
}

bool ReadLineByLine(InputScanner& in, PdbReader& r, LoadReport& report) {
  uint64_t lineNumber = 0;
  while (!AtEnd(in)) {
    if (!ReadLine(in)) return false;
    ++lineNumber;
    PdbRecord record;
    record.Kind = KindOf(CurrentLine(in));
    if (record.Kind == RecordKind::Other) continue;
    // Fields of other models are not used.
    if (r.taking || IsHeaderRecord(record.Kind)) ScanFields(CurrentLine(in), record);
    if (!Apply(r, record, lineNumber)) break;
  }
  return Finish(r, report);
}

// The records of one piece of the text, and how its scan ended.
struct Piece {
  std::vector<PdbRecord> Records;
  uint64_t Lines = 0;
  bool EndsInput = false;  // at the end-of-file mark: later pieces do not count
  bool NoMemory = false;
};

// `last`: the piece reaches the end of the text; `cutOff`: the text ends
// where a read failed, so its last line, unless something ends it, is not
// whole and is not a line (ReadLine fails on it).
void ScanPiece(std::string_view text, bool last, bool cutOff, Piece& piece) {
  try {
    piece.Records.reserve(text.size() / 64 + 16);  // address space only, until written
    size_t pos = 0;
    while (pos < text.size() && text[pos] != kEndOfFileMark) {
      const MemoryLine line = CutLine(text, pos);
      if (!line.Ended && last && cutOff) break;
      ++piece.Lines;
      pos = line.Next;
      PdbRecord record;
      record.Kind = KindOf(line.Kept);
      if (record.Kind == RecordKind::Other) continue;
      record.Line = piece.Lines;
      ScanFields(line.Kept, record);
      piece.Records.push_back(record);
      if (record.Kind == RecordKind::End) break;
    }
    piece.EndsInput = pos < text.size() && text[pos] == kEndOfFileMark;
  } catch (const std::bad_alloc&) {
    piece.NoMemory = true;
  }
}

// Where the text is split into `count` pieces of about equal size: each
// piece but the first starts just after a LF, so at the start of a line.
std::vector<size_t> PieceStarts(std::string_view text, size_t count) {
  std::vector<size_t> starts(count + 1, text.size());
  starts[0] = 0;
  for (size_t i = 1; i < count; ++i) {
    const size_t from = std::max(starts[i - 1], text.size() / count * i);
    const size_t lf = text.find('\n', from);
    starts[i] = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return starts;
}

// The pieces of one text: scanned by the threads in file order as each
// takes the next, and applied in file order while later ones are scanned.
// The scanning threads stay at most `Ahead` pieces ahead of the applying,
// so that the records waiting to be applied take little memory whatever
// the size of the file.
struct Pieces {
  std::string_view Text;
  bool CutOff = false;
  size_t Ahead = 0;
  std::thread::id Applier = std::this_thread::get_id();
  std::vector<size_t> Starts;
  std::vector<Piece> Scanned;
  // The waits go through one mutex: std::atomic's wait on a 64-bit value
  // (libstdc++ 12) can miss a notification, and the threads then waited
  // for ever.
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<char> Done;  // under Lock
  size_t Next = 0;         // under Lock
  size_t Applied = 0;      // pieces applied; past the last when applying stopped (under Lock)

  Pieces(std::string_view text, bool cutOff, size_t count, size_t ahead)
      : Text(text),
        CutOff(cutOff),
        Ahead(ahead),
        Starts(PieceStarts(text, count)),
        Scanned(count),
        Done(count, 0) {}

  void ScanAll() {
    // Where no thread could be started, the applying thread scans every
    // piece first, with nothing to wait for.
    const bool mayWait = std::this_thread::get_id() != Applier;
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(Lock);
        if (Next >= Scanned.size()) return;
        i = Next++;
        if (mayWait) Changed.wait(lock, [&] { return i < Applied + Ahead; });
      }
      ScanPiece(Text.substr(Starts[i], Starts[i + 1] - Starts[i]), i + 1 == Scanned.size(), CutOff,
                Scanned[i]);
      std::lock_guard<std::mutex> lock(Lock);
      Done[i] = 1;
      Changed.notify_all();
    }
  }
  Piece& Wait(size_t i) {
    std::unique_lock<std::mutex> lock(Lock);
    Changed.wait(lock, [&] { return Done[i] != 0; });
    return Scanned[i];
  }
  void OneApplied() {
    std::lock_guard<std::mutex> lock(Lock);
    ++Applied;
    Changed.notify_all();
  }
  // The applying ended (an END record, a failure): the pieces not yet
  // taken need not be scanned, and no thread waits any longer.
  void Stop() {
    std::lock_guard<std::mutex> lock(Lock);
    Next = Scanned.size();
    Applied = Scanned.size();
    Changed.notify_all();
  }
};

// Calls `Stop` when the scope is left, by a return or an exception.
struct StopWhenDone {
  std::function<void()> Stop;
  ~StopWhenDone() { Stop(); }
};

bool ApplyPieces(InputScanner& in, Pieces& pieces, PdbReader& r, LoadReport& report) {
  uint64_t linesBefore = 0;
  for (size_t i = 0; i < pieces.Scanned.size(); ++i) {
    Piece& piece = pieces.Wait(i);
    if (piece.NoMemory) {
      r.messages.DebugMessage(kNoMemoryText);
      in.LastIoError = ENOMEM;
      return false;
    }
    for (const PdbRecord& record : piece.Records)
      if (!Apply(r, record, linesBefore + record.Line)) return Finish(r, report);
    if (piece.EndsInput) return Finish(r, report);
    linesBefore += piece.Lines;
    std::vector<PdbRecord>().swap(piece.Records);  // applied: its memory serves later pieces
    pieces.OneApplied();
  }
  if (pieces.CutOff) return false;
  return Finish(r, report);
}

// Splits `text` into pieces of about how.PieceBytes and scans them on up
// to how.Threads threads, while the calling thread applies their records in
// file order. `cutOff`: the text ends where a read failed (LastIoError
// tells why).
bool ReadInPieces(InputScanner& in, std::string_view text, bool cutOff, const PdbReading& how,
                  PdbReader& r, LoadReport& report) {
  const size_t threads = how.Threads, pieceBytes = std::max<size_t>(how.PieceBytes, 1);
  // A piece counts its lines in 32 bits.
  const size_t count = std::max(text.size() / pieceBytes, text.size() / (size_t{1} << 31)) + 1;
  const size_t scanners = std::min(threads, count);
  Pieces pieces(text, cutOff, count, 2 * scanners + 2);
  if (how.PiecesUsed) *how.PiecesUsed = count;
  bool read = false;
  // The last piece of work runs on the calling thread, after the others
  // when no thread can be started: the records are applied there.
  // Whatever way the applying ends (a bad_alloc included), the scanners
  // are told, so none waits for it; the message is made after the round,
  // as making it may run out of memory too.
  bool noMemory = false;
  RunPieces(scanners + 1, [&](size_t i) {
    if (i < scanners) return pieces.ScanAll();
    const StopWhenDone stop{[&] { pieces.Stop(); }};
    try {
      read = ApplyPieces(in, pieces, r, report);
    } catch (const std::bad_alloc&) {
      noMemory = true;
    }
  });
  if (noMemory) {
    in.LastIoError = ENOMEM;
    r.messages.DebugMessage(kNoMemoryText);
  }
  return read;
}

// One piece of an input cut while it is read: its text, and its records
// once scanned.
struct StreamSlot {
  std::unique_ptr<char[]> Bytes;
  size_t Size = 0;
  bool Last = false;    // the input ends with it
  bool CutOff = false;  // ... where a read failed
  bool Taken = false;   // a thread scans it or has scanned it
  bool Done = false;    // scanned
  Piece Scanned;
  std::string_view Text() const { return {Bytes.get(), Size}; }
};

// Where a piece of `used` bytes may end: just after its last line end whose
// next byte is known (a CR is a line end of its own only when no LF follows
// it); 0 when it holds none.
size_t LastLineEnd(const char* bytes, size_t used) {
  for (size_t k = used; k-- > 1;) {
    if (bytes[k - 1] == '\n' || (bytes[k - 1] == '\r' && bytes[k] != '\n')) return k;
  }
  return 0;
}

// The pieces of an input of unknown size, made while it is read. The
// reading thread stays at most `Ahead` pieces ahead of the applying, so the
// memory held is a few pieces whatever the input unpacks to. Work that runs
// on the applying thread (where fewer threads could be started than asked
// for) never waits for other work: the reading then reads on, a scanner
// leaves its pieces to the applying, which scans every piece no other
// thread took.
struct StreamedPieces {
  InputScanner& In;
  size_t PieceBytes = 1, Ahead = 1;
  std::thread::id Applier = std::this_thread::get_id();
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<StreamSlot> Slots;  // piece First on; applied ones are freed
  size_t First = 0, Produced = 0, NextToScan = 0;
  bool Ended = false;     // the reading has ended (the last piece is made, or no memory)
  bool Stopped = false;   // the applying has ended: no more pieces are wanted
  bool NoMemory = false;  // for the reading

  StreamedPieces(InputScanner& in, size_t pieceBytes, size_t ahead)
      : In(in), PieceBytes(std::max<size_t>(pieceBytes, 1)), Ahead(ahead) {}

  // Reads the input into pieces.
  void Read() {
    const bool mayWait = std::this_thread::get_id() != Applier;
    std::string carry;  // the start of a line the last piece did not end
    try {
      for (bool last = false; !last;) {
        {
          std::unique_lock<std::mutex> lock(Lock);
          Changed.wait(lock, [&] { return Stopped || !mayWait || Produced < First + Ahead; });
          if (Stopped) break;
        }
        const size_t capacity = std::max(PieceBytes, carry.size()) + kLineLimit + 28;
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(bytes.get(), carry.data(), carry.size());
        size_t used = carry.size(), cut = 0;
        for (;;) {
          used += TakeBytes(In, bytes.get() + used, capacity - used);
          if (used < capacity) {  // the input ended (or failed)
            last = true;
            cut = used;
            break;
          }
          if ((cut = LastLineEnd(bytes.get(), used)) != 0) break;
          // The reading ends at an end-of-file mark (ScanPiece stops there).
          if (std::memchr(bytes.get(), kEndOfFileMark, used)) {
            cut = used;
            break;
          }
          // One line fills the piece: only its first kLineLimit characters
          // are kept, so the rest need not be held (the last byte may be a
          // CR whose LF is still to come).
          bytes[kLineLimit] = bytes[used - 1];
          used = kLineLimit + 1;
        }
        carry.assign(bytes.get() + cut, used - cut);
        StreamSlot slot;
        slot.Bytes = std::move(bytes);
        slot.Size = cut;
        slot.Last = last;
        slot.CutOff = last && In.PendingError != 0;
        std::lock_guard<std::mutex> lock(Lock);
        Slots.push_back(std::move(slot));
        ++Produced;
        Changed.notify_all();
      }
    } catch (const std::bad_alloc&) {
      std::lock_guard<std::mutex> lock(Lock);
      NoMemory = true;
    }
    std::lock_guard<std::mutex> lock(Lock);
    Ended = true;
    Changed.notify_all();
  }

  void Scan() {
    if (std::this_thread::get_id() == Applier) return;
    for (;;) {
      StreamSlot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [&] { return Stopped || Ended || NextToScan < Produced; });
        if (Stopped || NextToScan >= Produced) return;
        slot = &Slots[NextToScan++ - First];
        slot->Taken = true;
      }
      ScanPiece(slot->Text(), slot->Last, slot->CutOff, slot->Scanned);
      std::lock_guard<std::mutex> lock(Lock);
      slot->Done = true;
      Changed.notify_all();
    }
  }

  // Piece `i` scanned (here when no other thread took it); null when the
  // reading ended before making it.
  StreamSlot* Scanned(size_t i) {
    StreamSlot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(Lock);
      Changed.wait(lock, [&] { return Ended || i < Produced; });
      if (i >= Produced) return nullptr;
      slot = &Slots[i - First];
      if (slot->Taken) {
        Changed.wait(lock, [&] { return slot->Done; });
        return slot;
      }
      slot->Taken = true;
      NextToScan = i + 1;
    }
    ScanPiece(slot->Text(), slot->Last, slot->CutOff, slot->Scanned);
    return slot;
  }

  void Applied() {
    std::lock_guard<std::mutex> lock(Lock);
    Slots.pop_front();
    ++First;
    Changed.notify_all();
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(Lock);
    Stopped = true;
    Changed.notify_all();
  }
};

// Applies the streamed pieces in file order. `noMemory`: a piece could not
// be read or scanned for want of memory.
bool ApplyStreamed(StreamedPieces& pieces, PdbReader& r, LoadReport& report, bool& noMemory) {
  uint64_t linesBefore = 0;
  for (size_t i = 0;; ++i) {
    StreamSlot* slot = pieces.Scanned(i);
    if (!slot || slot->Scanned.NoMemory) {
      noMemory = true;
      return false;
    }
    const Piece& piece = slot->Scanned;
    for (const PdbRecord& record : piece.Records)
      if (!Apply(r, record, linesBefore + record.Line)) return Finish(r, report);
    if (piece.EndsInput) return Finish(r, report);
    linesBefore += piece.Lines;
    const bool last = slot->Last, cutOff = slot->CutOff;
    pieces.Applied();
    if (last) return !cutOff && Finish(r, report);
  }
}

// Reads the rest of an input of unknown size as it comes: on one thread,
// with up to how.Threads - 2 scanning the pieces and the calling thread
// applying them.
bool ReadStreamed(InputScanner& in, const PdbReading& how, PdbReader& r, LoadReport& report) {
  const size_t scanners = std::max<size_t>(how.Threads, 3) - 2;
  StreamedPieces pieces(in, how.PieceBytes, 2 * scanners + 2);
  bool read = false, noMemory = false;
  RunPieces(scanners + 2, [&](size_t i) {
    if (i == 0) return pieces.Read();
    if (i <= scanners) return pieces.Scan();
    const StopWhenDone stop{[&] { pieces.Stop(); }};
    try {
      read = ApplyStreamed(pieces, r, report, noMemory);
    } catch (const std::bad_alloc&) {
      noMemory = true;
    }
  });
  if (how.PiecesUsed) *how.PiecesUsed = pieces.Produced;
  // A read error met after the applying stopped (at an END record) is
  // found again by the check of the rest (VerifyRest).
  FinishTaking(in);
  if (noMemory || pieces.NoMemory) {
    r.messages.DebugMessage(kNoMemoryText);
    in.LastIoError = ENOMEM;
    return false;
  }
  return read;
}

// The size of a plain file still to be read; 0 when it is not known (a
// compressed file, a pipe).
size_t KnownSize(const InputScanner& in) {
  struct stat status {};
  if (IsCompressed(in) || !in.File || ::fstat(::fileno(in.File.get()), &status) != 0 ||
      !S_ISREG(status.st_mode))
    return 0;
  return size_t(status.st_size);
}

}  // namespace

PdbType PdbAtomType(std::string_view line) {
  TypeName name;
  if (IsDigit19(ColumnChar(line, 14))) {
    name = {' ', UpperCase(ColumnChar(line, 13)), ' ', ' '};  // the element alone in column 13
  } else {
    for (int i = 0; i < 4; ++i) name[i] = UpperCase(ColumnChar(line, 13 + i));
  }
  // Modern files give the element in columns 77-78; it decides where the
  // name alone would read a four-character hydrogen name ("HG21") as a
  // two-letter element.
  TypeName symbolName;
  const int symbolElement = ElementColumn(line, symbolName);
  if (symbolElement != 0) return {symbolElement != ElementOfName(name) ? symbolName : name, false};
  // Without a symbol the residue tells what the name means.
  const NamedType named = TypeOfPdbName(name, Trim(Columns(line, 18, 4), " "));
  return {named.Type, named.ByResidue};
}

TypeName PdbTypeName(std::string_view line) {
  return PdbAtomType(line).Type;
}

bool ReadPdb(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report, const PdbReading& how) {
  if (how.PiecesUsed) *how.PiecesUsed = 0;
  PdbReader r{model, types, messages};
  r.taking = model.Choice.Model == 1;
  const size_t pieceBytes = std::max<size_t>(how.PieceBytes, 1);
  // A file known to be small is read line by line; one whose size is not
  // known is read whole when there are threads to share the work.
  const size_t size = KnownSize(in);
  const bool small = size != 0 ? size / pieceBytes < 2 : false;
  if (how.Threads <= 1 || small || (size == 0 && !IsCompressed(in) && !in.File))
    return ReadLineByLine(in, r, report);
  InputText whole;
  bool cutOff = false;
  std::string_view text;
  switch (ReadRestAtOnce(in, whole, how.Threads)) {
    case WholeRead::Read:
      text = whole.View();
      break;
    case WholeRead::Failed:
      text = whole.View();
      cutOff = true;
      break;
    case WholeRead::Unavailable:
      if (size != 0) return ReadLineByLine(in, r, report);  // nothing read yet
      return ReadStreamed(in, how, r, report);
  }
  return ReadInPieces(in, text, cutOff, how, r, report);
}

bool ReadPdb(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report) {
  return ReadPdb(in, model, types, messages, report, PdbReading{});
}

}  // namespace zelto
