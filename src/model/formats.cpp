// The format rows and the lookups and content rules built on them.
#include "model/formats.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "base/quoting.h"
#include "model/readers.h"

namespace zelto {
namespace {

// Keeps one row per file format and picks a row by code, name, extension, dialog filter or
// content. InputFormatOfFile goes by the extension where that is enough; otherwise DetectFormat
// feeds the first lines of the file to the Sniff functions of the candidate rows and keeps the
// match of lowest SniffRank. The lookups return pointers into a single static list, so these stay
// valid and can be compared by address.
std::string_view LineOf(const InputScanner& in) {
  return {in.LineBuffer.data(), in.LineLength};
}

// A MOL2 file has a "@<TRIPOS>" record anywhere.
bool SniffMol2(const InputScanner& in, int) {
  return LineOf(in).starts_with("@<TRIPOS>");
}

// The counts line of an MDL file (its fourth) names its version.
bool SniffMdl(const InputScanner& in, int lineNumber) {
  const std::string_view line = LineOf(in);
  return lineNumber == 4 && (line.find("V2000") != std::string_view::npos ||
                             line.find("V3000") != std::string_view::npos);
}

// An Alchemy file begins "<count> ATOMS".
bool SniffAlchemy(const InputScanner& in, int lineNumber) {
  return lineNumber == 1 && ColumnInt(in, 1, 5) > 0 &&
         LineOf(in).find(" ATOMS") != std::string_view::npos;
}

// A PDB file begins with one of the archive's header records (an entry's
// header may run to thousands of lines), or holds a coordinate record,
// "ATOM  " or "HETATM" with its x coordinate's point in column 35.
bool SniffPdb(const InputScanner& in, int lineNumber) {
  const std::string_view line = LineOf(in);
  // Header records count on the first line only; further down, just a coordinate record proves the
  // format.
  if (lineNumber == 1)
    for (std::string_view record : {"HEADER", "TITLE ", "COMPND", "REMARK", "CRYST1", "MODEL "})
      if (line.starts_with(record)) return true;
  // The length test must come before the look at line[34], which is column 35 counted from 1; a
  // shorter line would be read past its end.
  return (line.starts_with("ATOM  ") || line.starts_with("HETATM")) && line.size() >= 54 &&
         line[34] == '.';
}

// An mmCIF file begins its data block with "data_" and lists its atoms in
// an _atom_site table.
bool SniffCif(const InputScanner& in, int) {
  const std::string_view line = LineOf(in);
  // The final dot matters: it keeps out names that merely begin alike, such as "_atom_site_label".
  return line.starts_with("data_") || line.starts_with("_atom_site.");
}

bool Lists(const std::vector<std::string_view>& extensions, std::string_view extension) {
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view e) { return EqualIgnoringCase(e, extension); });
}

// "Alchemy, MOL2 or MDL Mol".
std::string JoinedWithOr(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    // Only the last gap gets " or ". A single word comes back unchanged, and an empty list gives
    // an empty text.
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

}  // namespace

const std::vector<InputFormat>& InputFormats() {
  static const std::vector<InputFormat> formats = {
      {FormatPdb,
       "pdb",
       "PDB",
       "Brookhaven Databank",
       "*.PDB;*.ENT",
       {".pdb", ".ent"},
       {},
       &SniffPdb,
       3,
       &ReadPdb,
       PartKind::Models},
      {FormatAlchemy,
       "alc",
       "Alchemy",
       "Alchemy File Format",
       "*.ALC;*.MOL",
       {".alc"},
       {".mol"},
       &SniffAlchemy,
       2,
       &ReadAlchemy},
      {FormatMol2,
       "mol2",
       "MOL2",
       "Sybyl MOL2 Format",
       "*.SYB;*.MOL;*.ML2",
       {".mol2", ".ml2", ".syb"},
       {".mol"},
       &SniffMol2,
       0,
       &ReadMol2,
       PartKind::Records},
      {FormatMdl,
       "mdl",
       "MDL Mol",
       "MDL Mol File Format",
       "*.MDL;*.MOL",
       {".mdl", ".sdf"},
       {".mol"},
       &SniffMdl,
       1,
       &ReadMdl,
       PartKind::Records},
      {FormatXyz,
       "xyz",
       "XYZ",
       "MSC (XMol) XYZ Format",
       "*.XYZ",
       {".xyz"},
       {},
       nullptr,
       0,
       &ReadXyz},
      {FormatCharmm,
       "chm",
       "CHARMm card",
       "CHARMm File Format",
       "*.CHM",
       {".chm", ".crd", ".cor"},
       {},
       nullptr,
       0,
       &ReadCharmm},
      {FormatCif,
       "cif",
       "mmCIF",
       "mmCIF",
       "*.CIF;*.MMCIF",
       {".cif", ".mmcif"},
       {},
       &SniffCif,
       0,
       &ReadCif,
       PartKind::Models,
       true},
  };
  return formats;
}

const InputFormat* FindInputFormat(int code) {
  for (const InputFormat& format : InputFormats())
    if (format.Code == code) return &format;
  return nullptr;
}

const InputFormat* InputFormatNamed(std::string_view name) {
  // The test for an empty name keeps an empty argument from matching a row that has no name.
  for (const InputFormat& format : InputFormats())
    if (!format.Name.empty() && format.Name == name) return &format;
  return nullptr;
}

// Looks at own extensions only, so ".mol" gives null here; IsSharedExtension answers for that one.
const InputFormat* InputFormatOfExtension(std::string_view extension) {
  for (const InputFormat& format : InputFormats())
    if (Lists(format.Extensions, extension)) return &format;
  return nullptr;
}

bool IsSharedExtension(std::string_view extension) {
  const auto& formats = InputFormats();
  return std::any_of(formats.begin(), formats.end(),
                     [&](const InputFormat& f) { return Lists(f.SharedExtensions, extension); });
}

const std::vector<const InputFormat*>& OpenDialogFormats() {
  // Holds addresses of rows in the static list of InputFormats, which is why that list must not be
  // altered or copied.
  static const std::vector<const InputFormat*> offered = [] {
    std::vector<const InputFormat*> list;
    for (const InputFormat& format : InputFormats())
      if (!format.FilterDescription.empty()) list.push_back(&format);
    return list;
  }();
  return offered;
}

const InputFormat* InputFormatOfFilter(int filterIndex) {
  const auto& formats = OpenDialogFormats();
  // The check for values below 1 comes first, since a negative index cast to size_t would turn
  // into a huge number.
  if (filterIndex < 1 || size_t(filterIndex) > formats.size()) return nullptr;
  return formats[size_t(filterIndex - 1)];
}

int FilterOfInputFormat(const InputFormat& format) {
  const auto& formats = OpenDialogFormats();
  // Compares addresses, not contents: a copy of a row gives 0.
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i] == &format) return int(i) + 1;
  return 0;
}

std::vector<const InputFormat*> SniffedFormats(std::string_view sharedExtension) {
  std::vector<const InputFormat*> candidates;
  // Candidates keep row order: ".mol" gives Alchemy, MOL2 and MDL, and an empty extension gives
  // the five rows that have a Sniff function.
  for (const InputFormat& format : InputFormats())
    if (format.Sniff &&
        (sharedExtension.empty() || Lists(format.SharedExtensions, sharedExtension)))
      candidates.push_back(&format);
  return candidates;
}

const InputFormat* DetectFormat(const std::string& path, std::string_view sharedExtension) {
  const std::vector<const InputFormat*> candidates = SniffedFormats(sharedExtension);
  if (candidates.empty()) return nullptr;
  InputScanner in;
  if (!OpenInput(in, path)) return nullptr;
  // The lowest rank among the candidates lets the loop stop early. For ".mol" it is 0, the rank of
  // MOL2.
  int bestPossible = INT_MAX;
  for (const InputFormat* format : candidates)
    bestPossible = std::min(bestPossible, format->SniffRank);
  const InputFormat* best = nullptr;
  for (int line = 1; line <= kSniffLines && !AtEnd(in); ++line) {
    // A failed read discards a match found on earlier lines too.
    if (!ReadLine(in)) return nullptr;
    for (const InputFormat* format : candidates)
      if ((!best || format->SniffRank < best->SniffRank) && format->Sniff(in, line)) best = format;
    // Nothing can beat the best rank of all.
    if (best && best->SniffRank == bestPossible) return best;
  }
  return best;
}

const InputFormat* InputFormatOfFile(const std::string& path, std::string& why) {
  // A compressed file is named by what it holds: 1ubq.pdb.gz is PDB.
  std::filesystem::path named(path);
  if (LowerCase(named.extension().string()) == ".gz") named = named.stem();
  const std::string extension = LowerCase(named.extension().string());
  const auto titles = [](std::string_view shared) {
    std::vector<std::string> list;
    for (const InputFormat* format : SniffedFormats(shared)) list.emplace_back(format->Title);
    return JoinedWithOr(list);
  };
  if (IsSharedExtension(extension)) {
    if (const InputFormat* format = DetectFormat(path, extension)) return format;
    why = "cannot tell whether this " + extension + " file is " + titles(extension);
    return nullptr;
  }
  if (const InputFormat* format = InputFormatOfExtension(extension)) return format;
  // An extension no format has, or none: the content may still tell.
  if (const InputFormat* format = DetectFormat(path)) return format;
  const std::string tried = "its content is none of " + titles({});
  why = extension.empty() ? "unknown input format: the name has no extension, and " + tried
                          : "unknown input format " + QuotedName(extension) + ": " + tried;
  return nullptr;
}

}  // namespace zelto
