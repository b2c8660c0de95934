// The MDL Mol (V2000) reader: three header lines, a counts line, the atom
// block and the bond block in fixed columns. Only the first record of an SD
// file is read. The molecule is then rescaled so that a carbon-carbon single
// bond is 1.54 Angstrom long, which gives 2-D drawings a sensible size.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/readers.h"
#include "view/view.h"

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

bool ReadMdl(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages) {
  for (int i = 0; i < 4; ++i) {  // title, program, comment, counts
    if (!ReadLine(in)) return false;
  }
  const int32_t atomCount = ColumnInt(in, 1, 3);
  const int32_t bondCount = ColumnInt(in, 4, 3);
  if (atomCount <= 0) return false;

  for (int32_t i = 1; i <= atomCount; ++i) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) break;
    if (line == CountedLine::Failed) return false;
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

  for (int32_t j = 1; j <= bondCount; ++j) {
    const CountedLine line = NextCountedLine(in);
    if (line == CountedLine::FileEnded) break;
    if (line == CountedLine::Failed) return false;
    const int32_t a = ColumnInt(in, 1, 3), b = ColumnInt(in, 4, 3);
    AddFileBond(model, a, b, MdlOrder(ColumnInt(in, 7, 3)), messages);
  }
  RescaleToCarbonBond(model);
  return true;
}

}  // namespace zelto
