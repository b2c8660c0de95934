// The CHARMm card (CHARMM CRD) reader: title lines starting with '*', the
// atom count, then one fixed-column line per atom. The format has no bonds.
//
// Two layouts: the classic one (count in columns 1-5, names of four
// characters, coordinates of ten columns) and the expanded one CHARMm writes
// for more than 99,999 atoms (count line "<count>  EXT", names of eight
// characters, coordinates of twenty columns). Both give the same model.
#include <algorithm>

#include "model/readers.h"

namespace zelto {

namespace {

// Where the fields of an atom line are, per layout.
struct CardLayout {
  int CountWidth;  // columns of the atom count and the atom number
  int NameColumn;  // the blank before the left-justified atom name
  int XColumn, CoordinateWidth;
};

constexpr CardLayout kClassic{5, 16, 21, 10};
constexpr CardLayout kExpanded{10, 32, 41, 20};

std::string_view Columns(const InputScanner& in, int col, int width) {
  const size_t from = static_cast<size_t>(col - 1);
  if (from >= in.LineLength) return {};
  return {in.LineBuffer.data() + from, std::min<size_t>(width, in.LineLength - from)};
}

// A coordinate field in model units: thousandths of an Angstrom (later
// decimals cut off), then 1/4 of those.
int32_t Coordinate(const InputScanner& in, int col, int width) {
  constexpr int64_t kLimit = 2147483647;
  return static_cast<int32_t>(
      std::clamp<int64_t>(DecimalFixed(Columns(in, col, width), 3) / 4, -kLimit, kLimit));
}

bool IsExpanded(const InputScanner& in) {
  return std::string_view(in.LineBuffer.data(), in.LineLength).find("EXT") !=
         std::string_view::npos;
}

}  // namespace

bool ReadCharmm(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
                LoadReport& report) {
  do {
    if (!ReadLine(in)) return false;
  } while (in.LineBuffer[0] == '*');
  const CardLayout& layout = IsExpanded(in) ? kExpanded : kClassic;
  const int32_t count = ColumnInt(in, 1, layout.CountWidth);
  if (count == 0) return false;

  CutRecords cut;
  UnplacedAtoms unplaced;
  const int zEnd = layout.XColumn + 3 * layout.CoordinateWidth - 1;
  for (int32_t i = 0; i < count; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      NoteEndedEarly(report, i, count, "atoms");
      break;
    }
    if (line == CountedLine::Failed) return false;
    if (!ReachesColumn(in, zEnd)) {
      cut.Note(in.LineNumber);
      continue;
    }
    const int x = layout.XColumn, w = layout.CoordinateWidth;
    if (!IsCoordinate(Columns(in, x, w)) || !IsCoordinate(Columns(in, x + w, w)) ||
        !IsCoordinate(Columns(in, x + 2 * w, w))) {
      unplaced.Note(in.LineNumber);
      continue;
    }
    Atom* atom = NewAtom(model, messages);
    if (!atom) return false;
    // The blank before the left-justified atom name is taken with its first
    // three characters, so "CA" reads " CA ", the PDB way.
    const int n = layout.NameColumn;
    const TypeName name{ColumnChar(in, n), ColumnChar(in, n + 1), ColumnChar(in, n + 2),
                        ColumnChar(in, n + 3)};
    const std::optional<uint8_t> type = TypeIndexOf(types, name, kTypeLimit);
    if (!type) {
      messages.DebugMessage(kTooManyTypes);
      model.CurrentMolecule->AtomList.pop_back();
      return false;
    }
    atom->TypeIndex = *type;
    atom->Number = static_cast<uint32_t>(ColumnInt(in, 1, layout.CountWidth));
    atom->X = Coordinate(in, x, w);
    atom->Y = Coordinate(in, x + w, w);
    atom->Z = Coordinate(in, x + 2 * w, w);
    FinishAtom(model, types, *atom);
  }
  cut.Tell(report);
  unplaced.Tell(report);
  return true;
}

}  // namespace zelto
