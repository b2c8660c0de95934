// PNG encoding with libpng's simplified writing interface, into memory, and
// the file written through the common file replacement.
#include "cli/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/quoting.h"
#include "base/replace_file.h"

namespace zelto::cli {

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                               std::string* error) {
  std::vector<uint8_t> bytes;
  if (width == 0 || height == 0 || rgb.size() != size_t{width} * height * 3) {
    if (error) *error = "the preview image has the wrong size";
    return bytes;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  // The first call tells the size, the second writes.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
      bytes.clear();
    else
      bytes.resize(size);
  }
  if (bytes.empty() && error) *error = image.message;
  png_image_free(&image);
  return bytes;
}

ExportResult WritePng(const std::string& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgb) {
  std::string why;
  const std::vector<uint8_t> bytes = EncodePng(width, height, rgb, &why);
  if (bytes.empty())
    return {ExportStatus::WriteFailed, "Cannot write " + QuotedName(path) + ": " + why};
  ReplacingFile file;
  if (ExportResult created = file.Create(path); !created.Ok()) return created;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size()) {
    const int error = errno;
    file.Abandon();
    return {ExportStatus::WriteFailed, "Cannot write " + QuotedName(path) + ": " +
                                           (error ? std::strerror(error) : "write failed")};
  }
  return file.Commit();
}

}  // namespace zelto::cli
