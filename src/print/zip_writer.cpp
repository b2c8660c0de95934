// ZIP local headers, deflated data, central directory and its end record,
// little-endian, as the PKWARE application note lays them out.
#include "print/zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace zelto {

namespace {

constexpr uint16_t kVersion = 20;  // 2.0: deflate
constexpr uint16_t kDeflate = 8;
constexpr uint16_t kDosDate = 0x21;  // 1980-01-01
constexpr uint16_t kDosTime = 0;

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Raw deflate (no zlib header), as ZIP stores it.
bool Deflate(const std::string& data, std::string& packed) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return false;
  packed.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace

bool WriteZip(std::FILE* out, const std::vector<ZipEntry>& entries) {
  constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
  std::string directory;
  uint64_t offset = 0;
  for (const ZipEntry& entry : entries) {
    if (entry.Data.size() >= kLimit || entry.Name.size() > 0xFFFF) return false;
    std::string packed;
    if (!Deflate(entry.Data, packed)) return false;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(entry.Data.data()),
                            static_cast<uInt>(entry.Data.size()));
    std::string header;
    Put(header, 0x04034b50, 4);
    Put(header, kVersion, 2);
    Put(header, 0, 2);  // flags
    Put(header, kDeflate, 2);
    Put(header, kDosTime, 2);
    Put(header, kDosDate, 2);
    Put(header, crc, 4);
    Put(header, packed.size(), 4);
    Put(header, entry.Data.size(), 4);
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
    Put(directory, crc, 4);
    Put(directory, packed.size(), 4);
    Put(directory, entry.Data.size(), 4);
    Put(directory, entry.Name.size(), 2);
    Put(directory, 0, 2);  // extra field
    Put(directory, 0, 2);  // comment
    Put(directory, 0, 2);  // disk
    Put(directory, 0, 2);  // internal attributes
    Put(directory, 0, 4);  // external attributes
    Put(directory, offset, 4);
    directory += entry.Name;

    offset += header.size() + packed.size();
    if (offset >= kLimit) return false;
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size() ||
        std::fwrite(packed.data(), 1, packed.size(), out) != packed.size())
      return false;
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
