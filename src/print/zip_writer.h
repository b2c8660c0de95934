// A ZIP archive of a few named entries, each deflated by zlib: the package
// a 3MF file is. Only what 3MF needs: no folders, no Zip64 (entries and the
// archive stay below 4 GiB), fixed time stamps.
//
// An entry comes in pieces, made (where the entry makes them), checked and
// deflated side by side on the conversion's threads at zlib's fastest level
// (the model is repetitive XML: level 1 packs it to a sixth, the default
// level to an eighth at four times the time), each primed with the 32 KiB
// before it, and joined into the one deflate stream the entry holds (every
// piece but the last ends on a byte boundary with an empty stored block, as
// pigz joins its pieces): a reader sees one ordinary deflated entry. The
// pieces' checksums are combined into the entry's. The bytes depend on the
// pieces, not on the number of threads.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zelto {

// An entry's data is `Pieces` in order, or, where `Make` is set, the
// `Made` pieces it makes: Make(i) for i < Made, called on the threads (so
// it must not change shared state), each piece dropped once deflated.
struct ZipEntry {
  std::string Name;
  std::vector<std::string> Pieces;
  size_t Made = 0;
  std::function<std::string(size_t)> Make = nullptr;
};

// Writes the archive to `out`. False when an entry or the archive would
// pass 4 GiB, when zlib fails or when a write fails; std::bad_alloc when
// memory runs out (on whichever thread it ran out).
bool WriteZip(std::FILE* out, const std::vector<ZipEntry>& entries);

}  // namespace zelto
