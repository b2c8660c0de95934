// A PNG writer for the preview image: 8-bit RGB, no interlace, the image data
// in stored (uncompressed) deflate blocks. Stored blocks are valid deflate,
// so every PNG reader takes the file; it is only larger than a compressed
// one, which a preview of a few hundred pixels can afford.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/export_result.h"

namespace zelto::cli {

// CRC-32 of PNG chunks (the ISO-HDLC polynomial), continuing from `crc`
// (0 to start).
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);
// Adler-32 of the zlib stream, continuing from `adler` (1 to start).
uint32_t Adler32(const void* data, size_t size, uint32_t adler = 1);

// The whole file for an image of `width` x `height` pixels, rows top to
// bottom, three bytes (red, green, blue) per pixel.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

// Writes the encoded image; the target is only replaced by a complete file.
ExportResult WritePng(const std::string& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgb);

}  // namespace zelto::cli
