// A ZIP archive of a few named entries, each deflated by zlib: the package
// a 3MF file is. Only what 3MF needs: no folders, no Zip64 (entries and the
// archive stay below 4 GiB), fixed time stamps.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zelto {

struct ZipEntry {
  std::string Name;
  std::string Data;
};

// Writes the archive to `out`. False when an entry or the archive would
// pass 4 GiB, when zlib fails or when a write fails.
bool WriteZip(std::FILE* out, const std::vector<ZipEntry>& entries);

}  // namespace zelto
