// The Sybyl MOL2 reader: "@<TRIPOS>" sections with free-format fields. Every
// MOLECULE section begins a molecule and sets the atom and bond counts of
// the ATOM and BOND sections after it. One molecule is read, the chosen one
// (the first by default): the bond lines of each molecule number its own
// atoms from 1, so molecules piled into one model would bond the wrong
// atoms. The molecules are counted (Model::Parts), so that the programs can
// say which one of how many was read, as for every format of several.
#include "model/readers.h"

namespace zelto {

namespace {

bool StartsWith(const InputScanner& in, std::string_view text) {
  return std::string_view(in.LineBuffer.data(), in.LineLength).starts_with(text);
}

// The order bit of a bond type; 0 for the types that make no bond.
uint8_t Mol2Order(std::string_view type) {
  if (type.size() >= 2) {
    const char a = UpperCase(type[0]), b = UpperCase(type[1]);
    if (a == 'A' && (b == 'R' || b == 'M')) return OrderAromatic;  // aromatic, amide
  }
  if (type.starts_with('2')) return OrderDouble;
  if (type.starts_with('1')) return OrderSingle;
  return 0;
}

struct Counts {
  int32_t atoms = 0, bonds = 0;
};

// Name and counts lines, then two more lines whatever they hold.
bool ReadMoleculeSection(InputScanner& in, Counts& counts) {
  if (!ReadLine(in) || !ReadLine(in)) return false;
  counts.atoms = ReadInt(in);
  counts.bonds = ReadInt(in);
  return ReadLine(in) && ReadLine(in);
}

bool ReadAtomSection(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
                     LoadReport& report, int32_t count) {
  CutRecords cut;
  UnplacedAtoms unplaced;
  for (int32_t i = 0; i < count; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      NoteEndedEarly(report, i, count, "atoms");
      break;
    }
    if (line == CountedLine::Failed) return false;
    const int32_t id = ReadInt(in);
    ReadWord(in);  // the atom name
    const Word xWord = ReadWord(in), yWord = ReadWord(in), zWord = ReadWord(in);
    if (zWord.Length == 0) {  // the line ends before its z
      cut.Note(in.LineNumber);
      continue;
    }
    if (!IsCoordinate(xWord.View()) || !IsCoordinate(yWord.View()) || !IsCoordinate(zWord.View())) {
      unplaced.Note(in.LineNumber);
      continue;
    }
    Atom* atom = NewAtom(model, messages);
    if (!atom) return false;
    const int32_t x = ModelUnitsOfWord(xWord.View()), y = ModelUnitsOfWord(yWord.View()),
                  z = ModelUnitsOfWord(zWord.View());
    const Word type = ReadWord(in);
    atom->TypeIndex = TypeIndexOf(types, Mol2TypeName(type.View()), kTypeLimit).value_or(0);
    // A negative id wraps above every number a bond line can name.
    atom->Number = static_cast<uint32_t>(id);
    atom->X = x;
    atom->Y = y;
    atom->Z = z;
    FinishAtom(model, types, *atom);
  }
  cut.Tell(report);
  unplaced.Tell(report);
  return true;
}

bool ReadBondSection(InputScanner& in, Model& model, MessageSink& messages, LoadReport& report,
                     int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) {
      NoteEndedEarly(report, i, count, "bonds");
      break;
    }
    if (line == CountedLine::Failed) return false;
    ReadInt(in);  // the bond id
    const int32_t a = ReadInt(in), b = ReadInt(in);
    const uint8_t order = Mol2Order(ReadWord(in).View());
    if (order != 0) AddFileBond(model, a, b, order, messages);
  }
  return true;
}

}  // namespace

TypeName Mol2TypeName(std::string_view t) {
  // A character past the end of the type reads as the end of the text.
  auto at = [t](size_t i) { return i < t.size() ? t[i] : '\0'; };
  TypeName name;
  size_t pos;
  if (at(1) != '\0' && at(1) != '.') {
    name[0] = t[0];
    name[1] = UpperCase(t[1]);
    pos = 2;
  } else {
    name[0] = ' ';
    name[1] = at(0);
    pos = 1;
  }
  if (pos >= t.size()) {
    name[2] = name[3] = ' ';
    return name;
  }
  const char c = at(pos + 1);  // after the '.'
  const char next = at(pos + 2);
  if (c == 'a') {
    name[2] = name[3] = ' ';  // C.ar, N.am
  } else if (c == 'p') {
    name[2] = '3';  // N.pl3
    name[3] = ' ';
  } else if (c == '\0') {
    name[2] = name[3] = ' ';  // a type that ends at its '.'
  } else {
    name[2] = c;
    name[3] = (next == '\0' || next == '+') ? ' ' : next;
  }
  return name;
}

bool ReadMol2(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
              LoadReport& report) {
  Counts counts;
  int molecules = 0;  // MOLECULE sections met so far
  const int chosen = model.Choice.Record;
  while (!AtEnd(in)) {
    if (!ReadLine(in)) return false;
    if (in.LineLength == 0 || in.LineBuffer[0] == '#') continue;
    // Sections before the first MOLECULE section, and those of molecules
    // not chosen, are passed over line by line.
    const bool taking = molecules == chosen;
    bool ok = true;
    if (StartsWith(in, "@<TRIPOS>MOLECULE")) {
      ++molecules;
      counts = Counts{};
      if (molecules == chosen) ok = ReadMoleculeSection(in, counts);
    } else if (taking && StartsWith(in, "@<TRIPOS>ATOM")) {
      ok = ReadAtomSection(in, model, types, messages, report, counts.atoms);
    } else if (taking && StartsWith(in, "@<TRIPOS>BOND")) {
      ok = ReadBondSection(in, model, messages, report, counts.bonds);
    }
    if (!ok) return false;
  }
  model.Parts.Records = molecules;
  if (chosen == 1 && molecules == 0) return true;  // a file without molecules loads
  return ChosenPartExists(messages, "record", chosen, molecules);
}

}  // namespace zelto
