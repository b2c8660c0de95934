// The export harness's first byte, which picks what the rest of the input
// is read and shown as: the format row (its position among the input rows,
// modulo their count), the display mode and whether unbonded atoms are
// hidden. The harness and the program that writes its seeds share it, so
// the seeds follow the rows whatever their order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/formats.h"

namespace zelto::fuzz {

struct ExportChoice {
  int FormatCode = 0;
  int Mode = 1;  // 1 to 4, as the display modes count
  bool HideUnbonded = false;
};

inline ExportChoice ExportChoiceOfByte(uint8_t byte) {
  const auto& formats = InputFormats();
  ExportChoice choice;
  choice.FormatCode = formats[byte % formats.size()].Code;
  choice.Mode = 1 + int(byte / formats.size()) % 4;
  choice.HideUnbonded = (byte & 0x40) != 0;
  return choice;
}

// The byte of a seed read with the row at `rowIndex`, in the first mode.
inline uint8_t ExportByteOfRow(size_t rowIndex) {
  return uint8_t(rowIndex);
}

}  // namespace zelto::fuzz
