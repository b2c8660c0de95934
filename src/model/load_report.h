// What loading a molecule file tells its caller: whether it loaded, at which
// step it failed and why, what was read, and the warnings the readers noted
// along the way. The application passes it on to the platform, and the
// converter builds its lines from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto {

enum class LoadStatus {
  Loaded,         // read; the model holds the molecule, or none for a file without atoms
  UnknownFormat,  // no reader has that format code; nothing read
  CannotOpen,     // the file cannot be opened or its first block read (IoError says why)
  ReadFailed,     // the reader stopped: a read error, a missing count, no memory, a full table
};

struct LoadReport {
  LoadStatus Status = LoadStatus::Loaded;
  std::string Path;
  int FormatCode = 0;
  int IoError = 0;                    // errno of the failed open or read, 0 otherwise
  int32_t Atoms = 0;                  // in the model once the load ended
  uint32_t Bonds = 0;                 // the same, after any perception
  bool BondsPerceived = false;        // the file listed too few bonds; they were perceived
  std::vector<std::string> Warnings;  // doubtful input the readers noted; the load went on

  bool Ok() const { return Status == LoadStatus::Loaded; }
};

}  // namespace zelto
