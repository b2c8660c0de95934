// A small INI ("private profile") reader and writer for the settings file.
//
// Reading follows the classic profile calls: section and key names match
// without regard to ASCII letter case, the first of several equal sections or
// keys wins, values lose their surrounding blanks (and one pair of enclosing
// double quotes), and a missing key gives the caller's default. Writing a key
// replaces its value where it stands or appends it to its section (the
// section is appended to the file when new); every other line of the file,
// comments included, is kept as it was.
//
// The document lives in memory: LoadIni reads a whole file once, SaveIni
// writes it back atomically (a temporary file beside it, then a rename), so
// an interrupted write never leaves half a settings file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

struct IniDocument {
  std::vector<std::string> Lines;  // the file's lines, without line ends
};

// Reads the file; a missing or unreadable file gives an empty document.
IniDocument LoadIni(const std::string& path);

// Writes the document, creating the file's directory when it is missing.
// False when the file could not be written; the old file is then untouched.
bool SaveIni(const IniDocument& ini, const std::string& path);

// GetPrivateProfileString: the value, or `fallback` when the key is absent.
// At most `limit` characters are returned.
std::string GetProfileString(const IniDocument& ini, std::string_view section, std::string_view key,
                             std::string_view fallback, size_t limit);

// GetPrivateProfileInt: `fallback` when the key is absent or its value empty;
// otherwise the leading decimal number of the value (optional sign, then
// digits; saturated to the 32-bit range), or 0 when the value does not start
// with one.
int32_t GetProfileInt(const IniDocument& ini, std::string_view section, std::string_view key,
                      int32_t fallback);

// WritePrivateProfileString. A value with surrounding blanks or quotes is
// written in double quotes so that it reads back unchanged. A value holding a
// line break cannot be stored in a line and is written empty.
void WriteProfileString(IniDocument& ini, std::string_view section, std::string_view key,
                        std::string_view value);

// The short setting helpers: integers as decimal text, booleans as "1"/"0";
// a boolean reads true exactly when its number is 1.
void WriteIntSetting(IniDocument& ini, std::string_view section, std::string_view key,
                     int64_t value);
void WriteBoolSetting(IniDocument& ini, std::string_view section, std::string_view key, bool value);
bool ReadBoolSetting(const IniDocument& ini, std::string_view section, std::string_view key,
                     bool fallback);

}  // namespace zelto
