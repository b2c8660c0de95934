// ZIP local headers, deflated data, central directory and its end record,
// little-endian, as the PKWARE application note lays them out.
#include "print/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>
#include <string_view>

#include "base/threads.h"

namespace zelto {

namespace {

constexpr uint16_t kVersion = 20;  // 2.0: deflate
constexpr uint16_t kDeflate = 8;
constexpr uint16_t kDosDate = 0x21;  // 1980-01-01
constexpr uint16_t kDosTime = 0;
constexpr int kLevel = 1;          // zlib's fastest
constexpr size_t kWindow = 32768;  // deflate's reach back

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// What packing a piece came to.
constexpr char kPackedWhole = 1, kNotPacked = 0, kOutOfMemory = 2;

// One piece as raw deflate (no zlib header), as ZIP stores it: primed with
// `before`, the end of the data before it, and ended on a byte boundary
// unless it is the last.
char DeflatePiece(const std::string& piece, std::string_view before, bool last,
                  std::string& packed) {
  z_stream stream{};
  const int started = deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  if (started != Z_OK) return started == Z_MEM_ERROR ? kOutOfMemory : kNotPacked;
  struct Ender {
    z_stream& Stream;
    ~Ender() { deflateEnd(&Stream); }
  } ender{stream};
  if (!before.empty() &&
      deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(before.data()),
                           static_cast<uInt>(before.size())) != Z_OK)
    return kNotPacked;
  // A bound for the data and the flush marker.
  packed.resize(deflateBound(&stream, static_cast<uLong>(piece.size())) + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  stream.avail_in = static_cast<uInt>(piece.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  packed.resize(stream.total_out);
  if (status == Z_MEM_ERROR) return kOutOfMemory;
  // A flush that filled the output may not be whole: room must be left.
  return (last ? status == Z_STREAM_END
               : status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0)
             ? kPackedWhole
             : kNotPacked;
}

// An entry packed: its deflated bytes in pieces, its checksum and sizes.
struct Packed {
  std::vector<std::string> Pieces;
  uint32_t Crc = 0;
  uint64_t Size = 0, PackedSize = 0;
  bool Ok = true;
};

// Each piece is made, checked and deflated by whichever thread takes it;
// its deflate waits only for the end of the piece before it, which the
// crew took earlier (pieces are handed out in order), so no piece waits
// for a later one and one thread alone does them in turn.
Packed Pack(const ZipEntry& entry) {
  const size_t count = std::max<size_t>(entry.Make ? entry.Made : entry.Pieces.size(), 1);
  const bool made = entry.Make && entry.Made > 0;
  Packed packed;
  packed.Pieces.resize(count);
  std::vector<uLong> crcs(count);
  std::vector<uint64_t> sizes(count, 0);
  std::vector<char> ok(count, kNotPacked);
  // The last 32 KiB of each piece, kept for the next one's deflate.
  std::vector<std::string> ends(count);
  std::vector<std::atomic<bool>> ended(count);
  Crew crew(std::min(ConversionThreads(), count));
  crew.Run(count, [&](size_t i) {
    std::string piece;
    const std::string* data = &piece;
    try {
      if (made)
        piece = entry.Make(i);
      else if (!entry.Pieces.empty())
        data = &entry.Pieces[i];
      ends[i].assign(*data, data->size() - std::min(data->size(), kWindow));
    } catch (const std::bad_alloc&) {
      ok[i] = kOutOfMemory;
    }
    ended[i].store(true);
    ended[i].notify_all();
    if (ok[i] == kOutOfMemory) return;
    sizes[i] = data->size();
    crcs[i] =
        crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data->data()), data->size());
    if (i > 0) ended[i - 1].wait(false);
    try {
      ok[i] = DeflatePiece(*data, i > 0 ? ends[i - 1] : std::string_view(), i + 1 == count,
                           packed.Pieces[i]);
    } catch (const std::bad_alloc&) {
      ok[i] = kOutOfMemory;
    }
  });
  // Memory running out on a thread of the crew is thrown again here, as
  // it would be thrown packing on this thread alone.
  if (std::find(ok.begin(), ok.end(), kOutOfMemory) != ok.end()) throw std::bad_alloc();
  uLong crc = crc32(0, nullptr, 0);
  for (size_t i = 0; i < count; ++i) {
    packed.Ok = packed.Ok && ok[i] == kPackedWhole;
    crc = crc32_combine(crc, crcs[i], static_cast<z_off_t>(sizes[i]));
    packed.Size += sizes[i];
    packed.PackedSize += packed.Pieces[i].size();
  }
  packed.Crc = static_cast<uint32_t>(crc);
  return packed;
}

}  // namespace

bool WriteZip(std::FILE* out, const std::vector<ZipEntry>& entries) {
  constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
  std::string directory;
  uint64_t offset = 0;
  for (const ZipEntry& entry : entries) {
    if (entry.Name.size() > 0xFFFF) return false;
    if (!entry.Make) {
      uint64_t size = 0;
      for (const std::string& piece : entry.Pieces) size += piece.size();
      if (size >= kLimit) return false;
    }
    const Packed packed = Pack(entry);
    if (!packed.Ok || packed.Size >= kLimit || packed.PackedSize >= kLimit) return false;
    std::string header;
    Put(header, 0x04034b50, 4);
    Put(header, kVersion, 2);
    Put(header, 0, 2);  // flags
    Put(header, kDeflate, 2);
    Put(header, kDosTime, 2);
    Put(header, kDosDate, 2);
    Put(header, packed.Crc, 4);
    Put(header, packed.PackedSize, 4);
    Put(header, packed.Size, 4);
    Put(header, entry.Name.size(), 2);
    Put(header, 0, 2);  // extra field
    header += entry.Name;

    Put(directory, 0x02014b50, 4);
    Put(directory, kVersion, 2);  // made by
    Put(directory, kVersion, 2);  // needed
    Put(directory, 0, 2);
    Put(directory, kDeflate, 2);
    Put(directory, kDosTime, 2);
    Put(directory, kDosDate, 2);
    Put(directory, packed.Crc, 4);
    Put(directory, packed.PackedSize, 4);
    Put(directory, packed.Size, 4);
    Put(directory, entry.Name.size(), 2);
    Put(directory, 0, 2);  // extra field
    Put(directory, 0, 2);  // comment
    Put(directory, 0, 2);  // disk
    Put(directory, 0, 2);  // internal attributes
    Put(directory, 0, 4);  // external attributes
    Put(directory, offset, 4);
    directory += entry.Name;

    offset += header.size() + packed.PackedSize;
    if (offset >= kLimit) return false;
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) return false;
    for (const std::string& piece : packed.Pieces)
      if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size()) return false;
  }
  std::string end;
  Put(end, 0x06054b50, 4);
  Put(end, 0, 2);  // this disk
  Put(end, 0, 2);  // disk of the directory
  Put(end, entries.size(), 2);
  Put(end, entries.size(), 2);
  Put(end, directory.size(), 4);
  Put(end, offset, 4);
  Put(end, 0, 2);  // comment
  return std::fwrite(directory.data(), 1, directory.size(), out) == directory.size() &&
         std::fwrite(end.data(), 1, end.size(), out) == end.size();
}

}  // namespace zelto
