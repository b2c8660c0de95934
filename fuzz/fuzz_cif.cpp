// Fuzzes the mmCIF reader: gemmi's parser, the _atom_site and _struct_conn
// tables, the choice of a model and the biological assembly. The first byte
// chooses: bits 0-1 the model (1 to 4), bit 2 the assembly "1"; the rest is
// the file.
#include <cstdint>

#include "fuzz_one_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zelto::PartChoice choice;
  choice.Model = 1 + (data[0] & 3);
  if (data[0] & 4) choice.Assembly = "1";
  zelto::fuzz::InputFile input(data + 1, size - 1);
  zelto::fuzz::LoadAndCheck(input.Path(), zelto::FormatCif, choice);
  return 0;
}
