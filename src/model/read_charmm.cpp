// The CHARMm card (CHARMM CRD) reader: title lines starting with '*', the
// atom count, then one fixed-column line per atom. The format has no bonds.
#include "model/readers.h"

namespace zelto {

bool ReadCharmm(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages) {
  do {
    if (!ReadLine(in)) return false;
  } while (in.LineBuffer[0] == '*');
  const int32_t count = ColumnInt(in, 1, 5);
  if (count == 0) return false;

  for (int32_t i = 0; i < count; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) break;
    if (line == CountedLine::Failed) return false;
    Atom* atom = NewAtom(model, messages);
    if (!atom) return false;
    // Column 16 is the blank before the left-justified atom name, so "CA"
    // in column 17 reads " CA ", the PDB way.
    const TypeName name{ColumnChar(in, 16), ColumnChar(in, 17), ColumnChar(in, 18),
                        ColumnChar(in, 19)};
    const std::optional<uint8_t> type = TypeIndexOf(types, name, kTypeLimit);
    if (!type) {
      messages.DebugMessage(kTooManyTypes);
      model.CurrentMolecule->AtomList.pop_back();
      return false;
    }
    atom->TypeIndex = *type;
    atom->Number = static_cast<uint32_t>(ColumnInt(in, 1, 5));
    atom->X = ColumnInt(in, 21, 8) / 4;
    atom->Y = ColumnInt(in, 31, 8) / 4;
    atom->Z = ColumnInt(in, 41, 8) / 4;
    FinishAtom(model, types, *atom);
  }
  return true;
}

}  // namespace zelto
