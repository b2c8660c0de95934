// Reading a PNG file back with libpng, an independent reader of what the
// converter writes: size and RGB pixels, or an error text.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zelto::cli_testing {

struct DecodedPng {
  bool Ok = false;
  std::string Error;
  uint32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // rows top to bottom, three bytes a pixel

  std::array<uint8_t, 3> At(uint32_t x, uint32_t y) const {
    const size_t i = (size_t(y) * Width + x) * 3;
    return {Rgb[i], Rgb[i + 1], Rgb[i + 2]};
  }
};

inline DecodedPng ReadPng(const std::string& path) {
  DecodedPng result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    result.Error = image.message;
    return result;
  }
  image.format = PNG_FORMAT_RGB;
  result.Rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.Rgb.data(), 0, nullptr)) {
    result.Error = image.message;
    png_image_free(&image);
    return result;
  }
  result.Ok = true;
  result.Width = image.width;
  result.Height = image.height;
  return result;
}

}  // namespace zelto::cli_testing
