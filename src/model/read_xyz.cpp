// The XMol XYZ reader: a count line, a comment line, then one line per atom
// of element symbol and Cartesian coordinates in Angstrom. Only the first
// frame is read.
#include "model/readers.h"

namespace zelto {

TypeName SymbolTypeName(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // An empty text is a one-letter symbol whose letter is the end of the
  // text: the name then gives no element.
  const char first = text.empty() ? '\0' : text[0];
  if (text.size() >= 2 && text[1] != ' ') return {first, UpperCase(text[1]), ' ', ' '};
  return {' ', first, ' ', ' '};
}

bool ReadXyz(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report) {
  if (!ReadLine(in)) return false;
  const int32_t count = IntOfText({in.LineBuffer.data(), in.LineLength});
  if (count <= 0) return false;
  if (!ReadLine(in)) return false;  // the comment
  CutRecords cut;
  UnplacedAtoms unplaced;
  for (int32_t i = 0; i < count; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      NoteEndedEarly(report, i, count, "atoms");
      break;
    }
    if (line == CountedLine::Failed) return false;
    const Word symbol = ReadWord(in);
    const Word x = ReadWord(in), y = ReadWord(in), z = ReadWord(in);
    if (z.Length == 0) {  // the line ends before its z
      cut.Note(in.LineNumber);
      continue;
    }
    if (!IsCoordinate(x.View()) || !IsCoordinate(y.View()) || !IsCoordinate(z.View())) {
      unplaced.Note(in.LineNumber);
      continue;
    }
    Atom* atom = NewAtom(model, messages);
    if (!atom) return false;
    atom->Number = static_cast<uint32_t>(i);
    atom->TypeIndex = TypeIndexOf(types, SymbolTypeName(symbol.View()), kTypeLimit).value_or(0);
    atom->X = ModelUnitsOfWord(x.View());
    atom->Y = ModelUnitsOfWord(y.View());
    atom->Z = ModelUnitsOfWord(z.View());
    FinishAtom(model, types, *atom);
  }
  cut.Tell(report);
  unplaced.Tell(report);
  return true;
}

}  // namespace zelto
