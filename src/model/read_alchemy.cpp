// The Alchemy reader: a header with the atom and bond counts, fixed-column
// atom lines with the Alchemy atom type, then free-format bond lines.
#include <array>

#include "model/readers.h"

namespace zelto {

namespace {

struct TypeAlias {
  TypeName alchemy, used;
};

// Types whose first two letters would otherwise name calcium, sodium,
// neptunium or no element.
constexpr std::array<TypeAlias, 5> kAlchemyTypeAliases = {{
    {{'S', 'O', '2', ' '}, {' ', 'S', '2', ' '}},
    {{'C', 'A', 'R', ' '}, {' ', 'C', ' ', ' '}},
    {{'N', 'A', 'R', ' '}, {' ', 'N', ' ', ' '}},
    {{'N', 'A', 'M', ' '}, {' ', 'N', ' ', ' '}},
    {{'N', 'P', 'L', '3'}, {' ', 'N', '3', ' '}},
}};

uint8_t AlchemyOrder(char kind) {
  switch (kind) {
    case 'A':
      return OrderAromatic;
    case 'D':
      return OrderDouble;
    case 'T':
      return OrderTriple;
    case 'S':
      return OrderSingle;
    default:
      return 0;
  }
}

}  // namespace

TypeName AlchemyTypeName(const InputScanner& in) {
  if (!IsLetter(ColumnChar(in, 8))) {
    // A one-letter element: the digit, blank or sign after it moves right.
    return {' ', UpperCase(ColumnChar(in, 7)), UpperCase(ColumnChar(in, 8)),
            UpperCase(ColumnChar(in, 9))};
  }
  TypeName name;
  for (int i = 0; i < 4; ++i) name[i] = UpperCase(ColumnChar(in, 7 + i));
  for (const TypeAlias& alias : kAlchemyTypeAliases) {
    if (alias.alchemy == name) return alias.used;
  }
  return name;
}

bool ReadAlchemy(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
                 LoadReport& report) {
  if (!ReadLine(in)) return false;
  const int32_t atomCount = ColumnInt(in, 1, 5);
  const int32_t bondCount = ColumnInt(in, 14, 5);
  if (atomCount <= 0) return false;

  CutRecords cut;
  UnplacedAtoms unplaced;
  for (int32_t i = 0; i < atomCount; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      cut.Tell(report);
      unplaced.Tell(report);
      NoteEndedEarly(report, i, atomCount, "atoms");
      return true;
    }
    if (line == CountedLine::Failed) return false;
    if (!ReachesColumn(in, 37)) {  // the z field, columns 31 to 37
      cut.Note(in.LineNumber);
      continue;
    }
    const std::string_view line37 = CurrentLine(in);
    if (HasLetter(line37.substr(12, 7)) || HasLetter(line37.substr(21, 7)) ||
        HasLetter(line37.substr(30, 7))) {
      unplaced.Note(in.LineNumber);
      continue;
    }
    Atom* atom = NewAtom(model, messages);
    if (!atom) return false;
    atom->TypeIndex = TypeIndexOf(types, AlchemyTypeName(in), kTypeLimit).value_or(0);
    atom->Number = static_cast<uint32_t>(ColumnInt(in, 1, 5));
    atom->X = ColumnInt(in, 13, 7) / 4;
    atom->Y = ColumnInt(in, 22, 7) / 4;
    atom->Z = ColumnInt(in, 31, 7) / 4;
    FinishAtom(model, types, *atom);
  }
  cut.Tell(report);
  unplaced.Tell(report);

  for (int32_t j = 0; j < bondCount; ++j) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      NoteEndedEarly(report, j, bondCount, "bonds");
      break;
    }
    if (line == CountedLine::Failed) return false;
    ReadInt(in);  // the bond id
    const int32_t a = ReadInt(in), b = ReadInt(in);
    const Word kind = ReadWord(in);
    const uint8_t order = AlchemyOrder(kind.Text[0]);
    if (order != 0) AddFileBond(model, a, b, order, messages);
  }
  return true;
}

}  // namespace zelto
