// gzip-compressed input, decompressed through zlib below the line reader.
//
// The input scanner notices the gzip magic bytes in the first block of a
// file, whatever its name, and from then on takes its blocks from here.
// Several members one after another (as bgzip and `cat a.gz b.gz` make) are
// one input; bytes after the last member that do not start another member
// are ignored, as gzip itself does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace zelto {

struct GzipStream;
struct GzipStreamDeleter {
  void operator()(GzipStream* stream) const;
};
using GzipStreamPtr = std::unique_ptr<GzipStream, GzipStreamDeleter>;

// True when `head` starts with the two gzip magic bytes.
bool IsGzipMagic(std::string_view head);

// A decompressor whose first compressed bytes are `first` (already read from
// the file); the rest comes from the file. Null when zlib has no memory.
GzipStreamPtr StartGzip(std::string_view first);

struct GzipRead {
  size_t Produced = 0;   // decompressed bytes written to the output
  bool Ended = false;    // the last member is complete; nothing follows
  int ReadError = 0;     // errno of a failed read of the file (or ENOMEM)
  bool Damaged = false;  // the compressed data is corrupt or cut short
};

// Fills the `outSize` bytes at `out` with decompressed bytes, reading the file as needed. Stops
// early only at the end, a read error or damage.
GzipRead InflateInto(GzipStream& stream, std::FILE* file, char* out, size_t outSize);

// Compressed bytes taken from the file and decoded without fault so far:
// after damage, where the damage was noticed.
uint64_t CompressedBytesDecoded(const GzipStream& stream);

}  // namespace zelto
