// Fuzzes the capture of material and viewport chunks from a .3DS file, and
// writing a header with whatever was captured.
#include <cstdint>

#include "fuzz_input_file.h"
#include "trivex/trivex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelto::fuzz::InputFile input(data, size, ".3ds");
  int32_t count = 0;
  MaterialTable* table = LOADMATERIAL(input.Path().c_str(), &count);
  if (table == nullptr) return 0;
  // The sizing pass and the header count the captured chunks.
  OPEN3DSFILE(nullptr);
  const float position[3] = {0, 0, 1000}, target[3] = {0, 0, 0};
  WRITE3DSSPOTLIGHT("Spot", position, target, 0xFFFFFF, 30, 40, 1);
  if (OPEN3DSFILE("/dev/null") == 0) {
    WRITE3DSHEADER(table, count);
    WRITE3DSSPOTLIGHT("Spot", position, target, 0xFFFFFF, 30, 40, 1);
    CLOSE3DSFILE();
  }
  return 0;
}
