// The template line reader and the field numbers.
#include "scene/template_reader.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/text.h"

namespace zelto {
namespace {

constexpr size_t kTemplateLineLimit = 256;
constexpr int kCtrlZ = 0x1A;

}  // namespace

TemplateReader::~TemplateReader() {
  CloseTemplateFile();
}

bool TemplateReader::OpenTemplateFile(const std::string& path) {
  CloseTemplateFile();
  // A device or a pipe may never end a line; only plain files are templates.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    ioResult_ = error ? error.value() : (std::filesystem::exists(path, error) ? EINVAL : ENOENT);
    return false;
  }
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    ioResult_ = errno ? errno : EIO;
    return false;
  }
  fileName_ = path;
  open_ = true;
  atEnd_ = failed_ = false;
  ioResult_ = 0;
  if (!ReadLine()) {
    CloseTemplateFile();
    return false;
  }
  return true;
}

void TemplateReader::OpenText(std::string text) {
  CloseTemplateFile();
  text_ = std::move(text);
  textPos_ = 0;
  fromText_ = true;
  open_ = true;
  atEnd_ = failed_ = false;
  ioResult_ = 0;
  ReadLine();
}

bool TemplateReader::CloseTemplateFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fromText_ = false;
  text_.clear();
  open_ = false;
  fileName_.clear();
  return true;
}

int TemplateReader::NextChar() {
  if (fromText_)
    return textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_++]) : EOF;
  return file_ ? std::getc(file_) : EOF;
}

int TemplateReader::PeekChar() {
  if (fromText_) return textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_]) : EOF;
  if (!file_) return EOF;
  const int c = std::getc(file_);
  if (c != EOF) std::ungetc(c, file_);
  return c;
}

bool TemplateReader::AtEndOfFile() {
  if (atEnd_) return true;
  const int c = PeekChar();
  if (c == EOF && file_ && std::ferror(file_)) return false;  // the next read reports it
  return c == EOF || c == kCtrlZ;
}

bool TemplateReader::ReadLine() {
  line_.clear();
  pos_ = 0;
  if (failed_ || !open_) return false;
  if (atEnd_) return true;  // past the last line a text file gives empty lines
  for (;;) {
    const int c = NextChar();
    if (c == EOF) {
      if (file_ && std::ferror(file_)) {
        failed_ = true;
        ioResult_ = errno ? errno : EIO;
        return false;
      }
      atEnd_ = true;
      return true;
    }
    if (c == kCtrlZ) {
      atEnd_ = true;
      return true;
    }
    if (c == '\n') return true;
    if (c == '\r') {
      if (PeekChar() == '\n') NextChar();
      return true;
    }
    if (line_.size() < kTemplateLineLimit) line_.push_back(static_cast<char>(c));
  }
}

bool TemplateReader::SeekLineStart(const char* key) {
  if (!open_ || failed_ || !key || !*key) return false;
  for (;;) {
    if (StartsWithIgnoringCase(line_, key)) {
      pos_ = 0;
      return true;
    }
    if (AtEndOfFile()) return false;
    if (!ReadLine()) return false;
  }
}

bool TemplateReader::SeekLineAfter(const char* key) {
  return SeekLineStart(key) && ReadLine();
}

bool TemplateReader::TakeField(const char* prefix, const char* terminator, std::string& out) {
  if (!open_ || failed_) return false;
  if (prefix) {
    const size_t at = line_.find(prefix, pos_);
    if (at == std::string::npos) return false;
    pos_ = at + std::strlen(prefix);
  }
  if (terminator) {
    const size_t at = line_.find(terminator, pos_);
    if (at == std::string::npos) return false;
    out.assign(line_, pos_, at - pos_);
    pos_ = at + std::strlen(terminator);
    return true;
  }
  out.assign(line_, pos_);
  return ReadLine();
}

int64_t ParseCount(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpaceOrTab(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return 0;
  constexpr int64_t kSaturated = std::numeric_limits<int64_t>::max() / 32;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigitValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return 0;
    value = value >= kSaturated ? kSaturated : value * (hex ? 16 : 10) + digit;
  }
  return negative ? -value : value;
}

double ParseReal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpaceOrTab(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == digits) return 0.0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent) return 0.0;
  }
  if (i != text.size()) return 0.0;
  // from_chars takes no '+' and ignores the locale, which a GUI may have set.
  const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0.0;
  // Coordinates are single precision; what does not fit one is no number.
  if (value > FLT_MAX || value < -FLT_MAX) return 0.0;
  return value;
}

}  // namespace zelto
