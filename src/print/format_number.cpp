// Number texts of the print messages.
#include "print/format_number.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace zelto {

std::string FormatMm(double mm) {
  char text[64];
  const int written = std::snprintf(text, sizeof text, "%.2f", mm);
  if (written < 0) return {};
  size_t end = std::min(static_cast<size_t>(written), sizeof text - 1);
  // Trailing zeros of the fraction, then a bare point, are left out; the
  // text is cut in the buffer and made a string once.
  if (std::string_view(text, end).find('.') != std::string_view::npos) {
    while (end > 0 && text[end - 1] == '0') --end;
    if (end > 0 && text[end - 1] == '.') --end;
  }
  const std::string_view trimmed(text, end);
  return trimmed == "-0" ? std::string("0") : std::string(trimmed);
}

std::string FormatCount(uint64_t count) {
  std::string digits = std::to_string(count);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace zelto
