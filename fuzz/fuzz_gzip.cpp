// Fuzzes gzip-compressed input: the bytes as a file, decompressed below the
// line reader and read as PDB (the reader that takes every line), so that
// damaged headers, members, checksums and trailing bytes all reach zlib and
// the scanner's block handling.
#include <cstdint>

#include "fuzz_one_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelto::fuzz::InputFile input(data, size);
  zelto::fuzz::LoadAndCheck(input.Path(), zelto::FormatPdb, {});
  return 0;
}
