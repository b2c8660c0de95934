// Fuzzes the MDL reader on V3000 connection tables: continuation lines,
// blocks, counts and indices, and the choice of a record of an SD file. The
// first byte chooses the record (1 to 4, bits 0-1); the rest is the file.
#include <cstdint>

#include "fuzz_one_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zelto::PartChoice choice;
  choice.Record = 1 + (data[0] & 3);
  zelto::fuzz::InputFile input(data + 1, size - 1);
  zelto::fuzz::LoadAndCheck(input.Path(), zelto::FormatMdl, choice);
  return 0;
}
