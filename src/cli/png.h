// The preview image as a PNG file: 8-bit RGB, compressed, through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/export_result.h"

namespace zelto::cli {

// The whole file for an image of `width` x `height` pixels, rows top to
// bottom, three bytes (red, green, blue) per pixel; empty when libpng
// refuses (the text then in `error`).
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                               std::string* error = nullptr);

// Writes the encoded image; the target is only replaced by a complete file.
ExportResult WritePng(const std::string& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgb);

}  // namespace zelto::cli
