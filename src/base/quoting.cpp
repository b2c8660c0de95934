// Shell quoting of the names in messages.
#include "base/quoting.h"

#include <cstdint>

namespace zelto {

namespace {

// The length of the character at the front of `text` when it may be shown as
// it is; 0 when it may not (or is no UTF-8), so its first byte is escaped.
size_t ShownCharacterLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  size_t length = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are no UTF-8.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  const bool c1 = code >= 0x80 && code <= 0x9F;
  const bool separator = code == 0x2028 || code == 0x2029;
  // The marks and overrides that turn the order in which a terminal shows
  // the text.
  const bool direction = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                         (code >= 0x2066 && code <= 0x2069);
  return c1 || separator || direction ? 0 : length;
}

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
  }
}

}  // namespace

bool NeedsShellQuoting(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = ShownCharacterLength(text.substr(at));
    if (length == 0) return true;
    at += length;
  }
  return false;
}

std::string ShellQuoted(std::string_view text) {
  if (text.empty()) return "''";
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (ShownCharacterLength(text.substr(at)) > 0) {
      out += '\'';
      for (size_t length; at < text.size() && (length = ShownCharacterLength(text.substr(at)));
           at += length) {
        if (text[at] == '\'')
          out += "'\\''";
        else
          out.append(text.substr(at, length));
      }
      out += '\'';
    } else {
      out += "$'";
      for (; at < text.size() && ShownCharacterLength(text.substr(at)) == 0; ++at)
        AppendEscape(out, static_cast<unsigned char>(text[at]));
      out += '\'';
    }
  }
  return out;
}

std::string QuotedName(std::string_view name) {
  if (NeedsShellQuoting(name)) return ShellQuoted(name);
  std::string out;
  out.reserve(name.size() + 2);
  out.append("\"").append(name).append("\"");
  return out;
}

std::string BareName(std::string_view name) {
  return NeedsShellQuoting(name) ? ShellQuoted(name) : std::string(name);
}

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = ShownCharacterLength(text.substr(at));
    if (length == 0) {
      AppendEscape(out, static_cast<unsigned char>(text[at++]));
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace zelto
