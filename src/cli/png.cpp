// PNG chunks, the zlib wrapper and its stored deflate blocks.
#include "cli/png.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scene/replace_file.h"

namespace zelto::cli {
namespace {

constexpr size_t kStoredBlockLimit = 65535;     // a stored block's length is 16 bits
constexpr size_t kIdatLimit = size_t{1} << 20;  // bytes of zlib stream per IDAT chunk

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value >> 24));
  out.push_back(uint8_t(value >> 16));
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
  PutBigEndian(out, uint32_t(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBigEndian(out, Crc32(out.data() + start, size + 4));
}

// The zlib stream of the filtered rows: each row starts with filter type 0.
std::vector<uint8_t> ZlibStored(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
  const size_t rowBytes = size_t{width} * 3;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* row = rgb.data() + y * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
  }

  std::vector<uint8_t> stream;
  stream.reserve(raw.size() + raw.size() / kStoredBlockLimit * 5 + 16);
  stream.push_back(0x78);  // deflate, 32 KiB window
  stream.push_back(0x01);  // no preset dictionary; (0x78 << 8 | 0x01) is a multiple of 31
  size_t done = 0;
  do {
    const size_t length = std::min(kStoredBlockLimit, raw.size() - done);
    const bool last = done + length == raw.size();
    stream.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    stream.push_back(uint8_t(length));
    stream.push_back(uint8_t(length >> 8));
    stream.push_back(uint8_t(~length));
    stream.push_back(uint8_t(~length >> 8));
    stream.insert(stream.end(), raw.begin() + long(done), raw.begin() + long(done + length));
    done += length;
  } while (done < raw.size());
  PutBigEndian(stream, Adler32(raw.data(), raw.size()));
  return stream;
}

}  // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
  const auto& table = CrcTable();
  const auto* bytes = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const void* data, size_t size, uint32_t adler) {
  constexpr uint32_t kModulus = 65521;
  // 5552 bytes is the longest run whose sums cannot overflow 32 bits.
  constexpr size_t kRun = 5552;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size > 0) {
    const size_t run = std::min(size, kRun);
    for (size_t i = 0; i < run; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
    bytes += run;
    size -= run;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));

  std::vector<uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.push_back(8);  // bits per sample
  header.push_back(2);  // colour type: RGB
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // no interlace
  PutChunk(out, "IHDR", header.data(), header.size());

  const std::vector<uint8_t> stream = ZlibStored(width, height, rgb);
  for (size_t done = 0; done < stream.size();) {
    const size_t length = std::min(kIdatLimit, stream.size() - done);
    PutChunk(out, "IDAT", stream.data() + done, length);
    done += length;
  }
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

ExportResult WritePng(const std::string& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgb) {
  if (rgb.size() != size_t{width} * height * 3)
    return {ExportStatus::WriteFailed, "The preview image has the wrong size"};
  const std::vector<uint8_t> bytes = EncodePng(width, height, rgb);
  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) {
    const int error = errno;
    file.Abandon();
    return {ExportStatus::WriteFailed,
            "Cannot write \"" + path + "\": " + (error ? std::strerror(error) : "write failed")};
  }
  return file.Commit();
}

}  // namespace zelto::cli
