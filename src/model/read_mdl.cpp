// The MDL Mol reader: three header lines, a counts line, then either the
// V2000 atom and bond blocks in fixed columns or the V3000 connection table
// ("M  V30" lines of blank-separated words). A table the file ends inside
// says how many of its announced atoms or bonds it held. One record of an
// SD file is read (the chosen one, the first by default) and the records are counted.
// A 2-D drawing (the program line says "2D" in columns 21-22, or every atom
// lies at z = 0) is then rescaled so that a carbon-carbon single bond is
// 1.54 Angstrom long, which gives it a sensible size; 3-D coordinates are
// Angstrom already and keep their size.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/readers.h"
#include "model/rounding.h"

namespace zelto {

namespace {

constexpr int kPlainCarbonType = 2;          // " C  ", a predefined name
constexpr double kCarbonBondLength = 385.0;  // 1.54 Angstrom in model units

uint8_t MdlOrder(int32_t type) {
  switch (type) {
    case 2:
      return OrderDouble;
    case 3:
      return OrderTriple;
    case 4:
      return OrderAromatic;
    default:
      return OrderSingle;
  }
}

int32_t Scaled(int32_t value, double scale) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  const int64_t r = RoundEven(value * scale);
  return static_cast<int32_t>(std::clamp<int64_t>(r, -kLimit, kLimit));
}

bool IsCarbonSingle(const Bond& b) {
  return (b.Flags & OrderSingle) && b.First->TypeIndex == kPlainCarbonType &&
         b.Second->TypeIndex == kPlainCarbonType &&
         (b.First->X != b.Second->X || b.First->Y != b.Second->Y || b.First->Z != b.Second->Z);
}

constexpr std::string_view kRecordEnd = "$$$$";

// A "$$$$" line (trailing blanks allowed) ends a record of an SD file.
bool IsRecordEnd(const InputScanner& in) {
  return Trim(std::string_view(in.LineBuffer.data(), in.LineLength), " ") == kRecordEnd;
}

bool Contains(const InputScanner& in, std::string_view text) {
  return std::string_view(in.LineBuffer.data(), in.LineLength).find(text) != std::string_view::npos;
}

// Skips `records` records (each ended by a "$$$$" line). False at a read
// error; the records passed are counted, with a last one that lacks its
// "$$$$" when the file ends first.
bool SkipRecords(InputScanner& in, int records, int& counted) {
  bool pending = false;
  while (counted < records && !AtEnd(in)) {
    if (!ReadLine(in)) return false;
    if (IsRecordEnd(in)) {
      ++counted;
      pending = false;
    } else if (in.LineLength > 0) {
      pending = true;
    }
  }
  if (pending && AtEnd(in)) ++counted;
  return true;
}

// Counts the records from the one read on: "$$$$" lines, and a last record
// that lacks its own. `pending`: the record read has not met its "$$$$" yet.
// False at a read error.
bool CountRecords(InputScanner& in, int& counted, bool pending) {
  while (!AtEnd(in)) {
    if (!ReadLine(in)) return false;
    if (IsRecordEnd(in)) {
      ++counted;
      pending = false;
    } else if (in.LineLength > 0 && !pending) {
      pending = true;
    }
  }
  if (pending) ++counted;
  return true;
}

// One V3000 line without its "M  V30 " prefix, continuation lines (a line
// ending in '-') joined. Empty at the end of the file.
bool ReadV30Line(InputScanner& in, std::string& text, bool& isV30) {
  text.clear();
  isV30 = false;
  for (;;) {
    if (AtEnd(in)) return true;
    if (!ReadLine(in)) return false;
    const std::string_view line(in.LineBuffer.data(), in.LineLength);
    if (!line.starts_with("M  V30 ")) {
      text.assign(line);
      return true;
    }
    isV30 = true;
    text.append(line.substr(7));
    if (text.empty() || text.back() != '-') return true;
    text.pop_back();
  }
}

std::vector<std::string_view> WordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ' ') ++pos;
    if (pos > start) words.push_back(text.substr(start, pos - start));
  }
  return words;
}

// A V3000 coordinate in model units, cut as the V2000 columns are: four
// decimals, then 1/40 of those.
int32_t V3000Coordinate(std::string_view word) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp<int64_t>(DecimalFixed(word, 4) / 40, -kLimit, kLimit));
}

// The V3000 connection table up to "M  END": atoms ("index type x y z"),
// bonds ("index order first second"); other blocks are passed over. As in
// V2000, a table whose COUNTS line announces no atoms fails.
bool ReadV3000(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
               LoadReport& report, bool& recordEnded) {
  enum class Block { None, Atoms, Bonds } block = Block::None;
  int32_t announcedAtoms = 0, announcedBonds = 0, atoms = 0, bonds = 0;
  bool tableEnded = false;
  std::string text;
  bool isV30 = false;
  UnplacedAtoms unplaced;
  while (!AtEnd(in)) {
    if (!ReadV30Line(in, text, isV30)) return false;
    if (!isV30) {
      recordEnded = Trim(text, " ") == kRecordEnd;
      tableEnded = text.starts_with("M  END") || recordEnded;
      if (tableEnded) break;
      continue;
    }
    const std::vector<std::string_view> words = WordsOf(text);
    if (words.size() >= 2 && words[0] == "COUNTS") {
      announcedAtoms = IntOfWord(words[1]);
      announcedBonds = words.size() >= 3 ? IntOfWord(words[2]) : 0;
      continue;
    }
    if (words.size() >= 2 && (words[0] == "BEGIN" || words[0] == "END")) {
      const bool begin = words[0] == "BEGIN";
      block = !begin               ? Block::None
              : words[1] == "ATOM" ? Block::Atoms
              : words[1] == "BOND" ? Block::Bonds
                                   : Block::None;
      continue;
    }
    if (block == Block::Atoms && words.size() >= 5 &&
        (!IsCoordinate(words[2]) || !IsCoordinate(words[3]) || !IsCoordinate(words[4]))) {
      unplaced.Note(in.LineNumber);
      ++atoms;
    } else if (block == Block::Atoms && words.size() >= 5) {
      Atom* atom = NewAtom(model, messages);
      if (!atom) return false;
      atom->TypeIndex = TypeIndexOf(types, SymbolTypeName(words[1]), kTypeLimit).value_or(0);
      atom->Number = static_cast<uint32_t>(IntOfWord(words[0]));
      atom->X = V3000Coordinate(words[2]);
      atom->Y = V3000Coordinate(words[3]);
      atom->Z = V3000Coordinate(words[4]);
      FinishAtom(model, types, *atom);
      ++atoms;
    } else if (block == Block::Bonds && words.size() >= 4) {
      AddFileBond(model, IntOfWord(words[2]), IntOfWord(words[3]), MdlOrder(IntOfWord(words[1])),
                  messages);
      ++bonds;
    }
  }
  if (announcedAtoms <= 0) return false;
  unplaced.Tell(report);
  if (!tableEnded) {  // the file ended inside the table
    if (atoms < announcedAtoms)
      NoteEndedEarly(report, atoms, announcedAtoms, "atoms");
    else
      NoteEndedEarly(report, bonds, announcedBonds, "bonds");
  }
  return true;
}

// The V2000 atom and bond blocks, their lengths from the counts line.
bool ReadV2000(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
               LoadReport& report) {
  const int32_t atomCount = ColumnInt(in, 1, 3);
  const int32_t bondCount = ColumnInt(in, 4, 3);
  if (atomCount <= 0) return false;

  CutRecords cut;
  UnplacedAtoms unplaced;
  for (int32_t i = 1; i <= atomCount; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      cut.Tell(report);
      unplaced.Tell(report);
      NoteEndedEarly(report, i - 1, atomCount, "atoms");
      return true;
    }
    if (line == CountedLine::Failed) return false;
    if (!ReachesColumn(in, 30)) {  // the z field, columns 21 to 30
      cut.Note(in.LineNumber);
      continue;
    }
    if (HasLetter(CurrentLine(in).substr(0, 30))) {
      unplaced.Note(in.LineNumber);
      continue;
    }
    Atom* atom = NewAtom(model, messages);
    if (!atom) return false;
    const std::string_view symbol =
        in.LineLength > 31 ? std::string_view(in.LineBuffer.data() + 31, in.LineLength - 31)
                           : std::string_view();
    atom->TypeIndex = TypeIndexOf(types, SymbolTypeName(symbol), kTypeLimit).value_or(0);
    atom->Number = static_cast<uint32_t>(i);  // the bond block names atoms from 1
    atom->X = ColumnInt(in, 1, 10) / 40;
    atom->Y = ColumnInt(in, 11, 10) / 40;
    atom->Z = ColumnInt(in, 21, 10) / 40;
    FinishAtom(model, types, *atom);
  }
  cut.Tell(report);
  unplaced.Tell(report);

  for (int32_t j = 1; j <= bondCount; ++j) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      NoteEndedEarly(report, j - 1, bondCount, "bonds");
      break;
    }
    if (line == CountedLine::Failed) return false;
    const int32_t a = ColumnInt(in, 1, 3), b = ColumnInt(in, 4, 3);
    AddFileBond(model, a, b, MdlOrder(ColumnInt(in, 7, 3)), messages);
  }
  return true;
}

// Every atom lies in the plane z = 0, as in a drawing without depth.
bool IsFlat(const Model& model) {
  if (!model.CurrentMolecule) return true;
  for (const Atom& a : model.CurrentMolecule->AtomList)
    if (a.Z != 0) return false;
  return true;
}

}  // namespace

void RescaleToCarbonBond(Model& model) {
  if (!model.CurrentMolecule) return;
  const Bond* chosen = nullptr;
  for (const Bond& b : model.CurrentMolecule->BondList) {
    if (IsCarbonSingle(b)) {
      chosen = &b;
      break;
    }
  }
  if (!chosen) return;
  // MDL coordinates are at most 2^31 / 40 in size, so the squares are exact
  // in 64 bits.
  const int64_t dx = int64_t{chosen->First->X} - chosen->Second->X;
  const int64_t dy = int64_t{chosen->First->Y} - chosen->Second->Y;
  const int64_t dz = int64_t{chosen->First->Z} - chosen->Second->Z;
  const double scale =
      kCarbonBondLength / std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz));
  for (Atom& a : model.CurrentMolecule->AtomList) {
    a.X = Scaled(a.X, scale);
    a.Y = Scaled(a.Y, scale);
    a.Z = Scaled(a.Z, scale);
  }
  Box& box = model.ModelBox;
  box = Box{Scaled(box.MinX, scale), Scaled(box.MinY, scale), Scaled(box.MinZ, scale),
            Scaled(box.MaxX, scale), Scaled(box.MaxY, scale), Scaled(box.MaxZ, scale)};
}

bool ReadMdl(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report) {
  int records = 0;
  if (!SkipRecords(in, model.Choice.Record - 1, records)) return false;
  if (AtEnd(in)) {  // an empty file, or fewer records than the one chosen
    model.Parts.Records = records;
    return records > 0 && ChosenPartExists(messages, "record", model.Choice.Record, records);
  }
  bool drawing = false;          // the program line's dimension code is "2D"
  for (int i = 0; i < 4; ++i) {  // title, program, comment, counts
    if (!ReadLine(in)) return false;
    if (i == 1)
      drawing = UpperCase(ColumnChar(in, 21)) == '2' && UpperCase(ColumnChar(in, 22)) == 'D';
  }
  bool recordEnded = false;
  const bool read = Contains(in, "V3000")
                        ? ReadV3000(in, model, types, messages, report, recordEnded)
                        : ReadV2000(in, model, types, messages, report);
  if (!read) return false;
  if (recordEnded) ++records;
  if (!CountRecords(in, records, !recordEnded)) return false;
  model.Parts.Records = records;
  if (drawing || IsFlat(model)) RescaleToCarbonBond(model);
  return true;
}

}  // namespace zelto
