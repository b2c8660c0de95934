// The line reader of .ASC template files and the numbers of their fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelto {

// Line reader of template files: one line of at most 256 characters in the
// buffer, a read position inside it. Lines end at LF, CR or CR LF; a Ctrl-Z
// ends the file. Reading past the last line gives empty lines, as a text
// file does; only a failing read is an error.
class TemplateReader {
 public:
  TemplateReader() = default;
  ~TemplateReader();
  TemplateReader(const TemplateReader&) = delete;
  TemplateReader& operator=(const TemplateReader&) = delete;

  // Opens the file and reads its first line; false when either fails or the
  // path names no plain file.
  bool OpenTemplateFile(const std::string& path);
  // Reads from text in memory instead of a file (always succeeds).
  void OpenText(std::string text);
  bool CloseTemplateFile();

  // Finds the first line, from the one in the buffer on, that begins with
  // `key` (ASCII case ignored); the read position goes to its start.
  bool SeekLineStart(const char* key);
  // SeekLineStart, then reads the line after it.
  bool SeekLineAfter(const char* key);
  // From the read position: skips past `prefix` (exact case) when given, then
  // takes the text up to `terminator` and moves past it; without a
  // terminator takes the rest of the line and reads the next line.
  bool TakeField(const char* prefix, const char* terminator, std::string& out);

  bool IsOpen() const { return open_; }
  // errno of the failed open or read, 0 when the last one succeeded.
  int IoResult() const { return ioResult_; }
  const std::string& Line() const { return line_; }

 private:
  bool ReadLine();
  int NextChar();
  int PeekChar();
  bool AtEndOfFile();

  std::FILE* file_ = nullptr;
  std::string text_;  // in-memory source
  size_t textPos_ = 0;
  bool fromText_ = false;
  bool open_ = false;
  bool atEnd_ = false;
  bool failed_ = false;
  int ioResult_ = 0;
  std::string fileName_;
  std::string line_;
  size_t pos_ = 0;
};

// Field numbers. Leading blanks are skipped and the number must reach the end
// of the text; anything else reads as 0. Counts: optional sign, decimal
// digits or "$" and hex digits; values are returned unclamped (saturated at
// the int64 range) so the caller can refuse what does not fit 16 bits.
int64_t ParseCount(const std::string& text);
double ParseReal(const std::string& text);

}  // namespace zelto
