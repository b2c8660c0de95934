// The molecule file formats, one row each: the loader's format code, the
// converter's name, the Open dialog's filter, the file extensions, how the
// content tells the format apart where an extension is shared, and the
// reader. Everything that lists formats (the Open dialog, zelto-convert's
// --format and extension rules, its help, the fuzzers) reads these rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/load_report.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/scan.h"

namespace zelto {

// The loader's format codes. The settings file stores the Open dialog's
// filter index instead (the row's position, from 1).
enum FormatCode : int {
  FormatPdb = 1,
  FormatXyz = 2,
  FormatAlchemy = 3,
  FormatCharmm = 4,
  FormatMol2 = 5,
  FormatMdl = 7,
  FormatCif = 8,
};

// Runs on an open input and adds what it reads to a reset model; warnings go
// to the report. False when the read fails.
using ReaderFunction = bool (*)(InputScanner& in, Model& model, TypeTable& types,
                                MessageSink& messages, LoadReport& report);

// Looks at line `lineNumber` (from 1) of a file whose extension several
// formats share; true when that line proves the file is of this format.
using SniffFunction = bool (*)(const InputScanner& line, int lineNumber);

// What a file of a format may hold several of: models (PDB, mmCIF) or
// records, each a molecule (SD, MOL2); --model and --record choose.
enum class PartKind { None, Models, Records };

// A row without a name is not offered to --format, and one without a filter
// description not in the Open dialog: its reader serves the loader alone.
struct InputFormat {
  FormatCode Code;
  std::string_view Name;                           // zelto-convert's --format name: "pdb"
  std::string_view Title;                          // in messages: "PDB"
  std::string_view FilterDescription;              // the Open dialog's type: "Brookhaven Databank"
  std::string_view FilterPatterns;                 // ';'-separated: "*.PDB;*.ENT"
  std::vector<std::string_view> Extensions;        // lower case, this format's own: ".pdb"
  std::vector<std::string_view> SharedExtensions;  // also used by other formats: ".mol"
  SniffFunction Sniff = nullptr;  // tells this format by its content on a shared extension
  int SniffRank = 0;              // when several formats' content matches, the lowest rank wins
  ReaderFunction Read = nullptr;
  PartKind Parts = PartKind::None;
  bool Assemblies = false;  // builds biological assemblies from the file's operators (--assembly)
};

// The rows, in the order of the Open dialog's type list.
const std::vector<InputFormat>& InputFormats();

// The row of a format code, name (exact) or own extension (any letter
// case, with the dot); null when none has it.
const InputFormat* FindInputFormat(int code);
const InputFormat* InputFormatNamed(std::string_view name);
const InputFormat* InputFormatOfExtension(std::string_view extension);
// True when `extension` (any letter case) is shared by formats told apart
// by their content.
bool IsSharedExtension(std::string_view extension);

// The rows the Open dialog offers, in its order.
const std::vector<const InputFormat*>& OpenDialogFormats();
// The row behind an Open dialog filter index (from 1), and the filter index
// of a row; null and 0 outside the dialog's list.
const InputFormat* InputFormatOfFilter(int filterIndex);
int FilterOfInputFormat(const InputFormat& format);

// How many lines of a file the content rules look at.
constexpr int kSniffLines = 200;

// The formats whose content rules DetectFormat tries: those that share
// `sharedExtension`, or every format with a rule for an empty one.
std::vector<const InputFormat*> SniffedFormats(std::string_view sharedExtension);

// Tells the format of a file from its first 200 (decompressed) lines: of
// the formats SniffedFormats(sharedExtension) gives whose rule matches a
// line, the one of lowest rank. Null when none matches or the file cannot
// be read.
const InputFormat* DetectFormat(const std::string& path, std::string_view sharedExtension = {});

// The format a file is read as when no one names it: its extension (a final
// ".gz" left out, so 1ubq.pdb.gz is PDB), and for an extension several
// formats share, its content. Null when neither tells; `why` then says so in
// words ("unknown input format \".dat\"").
const InputFormat* InputFormatOfFile(const std::string& path, std::string& why);

}  // namespace zelto
