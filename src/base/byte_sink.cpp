// Buffered, counted output and the number texts of the scene writers.
#include "base/byte_sink.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zelto {

static_assert(std::endian::native == std::endian::little,
              "floats are written as the host holds them");

void ByteSink::PutFloats(const float* values, size_t count) {
  Put(values, count * sizeof(float));
}

void ByteSink::WriteOut(const char* data, size_t length) {
  if (failed_) return;
  errno = 0;
  if (std::fwrite(data, 1, length, file_) != length) {
    failed_ = true;
    error_ = errno ? errno : EIO;
  }
}

size_t FixedText(char* out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  const auto result =
      std::to_chars(out, out + kMaxNumberChars - 1, value, std::chars_format::fixed, decimals);
  char* end = result.ptr;
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  size_t length = static_cast<size_t>(end - out);
  if (length == 2 && out[0] == '-' && out[1] == '0') {
    out[0] = '0';
    length = 1;
  }
  return length;
}

size_t ShortestText(char* out, float value) {
  if (!std::isfinite(value)) value = 0;
  if (value == 0) value = 0;  // no "-0"
  return static_cast<size_t>(std::to_chars(out, out + kMaxNumberChars - 1, value).ptr - out);
}

size_t ExactText(char* out, float value) {
  if (!std::isfinite(value)) value = 0;
  if (value == 0) value = 0;
  return static_cast<size_t>(
      std::to_chars(out, out + kMaxNumberChars - 1, static_cast<double>(value)).ptr - out);
}

int DecimalsForScale(double scale) {
  if (!(scale > 0)) return 4;
  const int decimals = static_cast<int>(std::ceil(4 - std::log10(scale) - 1e-9));
  return decimals < 0 ? 0 : decimals > 12 ? 12 : decimals;
}

}  // namespace zelto
