// Command-line parsing of zelto-convert: one row per option.
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>

#include "app/settings.h"
#include "base/quoting.h"
#include "model/selection.h"
#include "print/format_number.h"
#include "print/print_options.h"
#include "scene/palettes.h"

namespace zelto::cli {
namespace {

// A whole decimal number with an optional sign, nothing else.
std::optional<int64_t> ParseWhole(const std::string& text) {
  // An optional plus is stepped over here because std::from_chars takes a minus sign but not a
  // plus. Blanks, a decimal point or a unit stop the scan early and make the whole text invalid,
  // so "12", "+12" and "-12" pass while " 12", "1.5" and "12%" do not.
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  // Must come before the overflow test: from_chars moves past all the digits even when they
  // overflow, so "99999999999999999999x" is refused for its tail, while the same digits alone go
  // on to become INT64_MAX. The empty text needs its own test because there the end equals last
  // although nothing was read.
  if (first == last || end != last) return std::nullopt;
  // A number too long for 64 bits is still a number: it lies beyond every range.
  if (error == std::errc::result_out_of_range) return text[0] == '-' ? INT64_MIN : INT64_MAX;
  if (error != std::errc()) return std::nullopt;
  return value;
}

// A scale of scene units per Angstrom: a plain decimal number within the
// range; the range keeps every coordinate of a real molecule a finite float.
constexpr double kMinScale = 1e-6, kMaxScale = 1e6;
// The two bounds above as the error of --scale spells them. It is a separate literal, so change it
// together with kMinScale and kMaxScale.
constexpr const char* kScaleRangeText = "0.000001 to 1000000";

// Text that is not wholly a number and a number out of range both give nullopt, so the caller has
// one message for both. An exponent is read too: "1e-3" gives 0.001. A leading plus is refused,
// unlike in ParseWhole.
std::optional<double> ParseScale(const std::string& text) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (first == last || end != last || error != std::errc()) return std::nullopt;
  // Written as a negated "inside" test on purpose: from_chars also reads "nan", for which both
  // comparisons are false, so NaN is refused here. Turned round into value < kMinScale || value >
  // kMaxScale, it would let NaN through.
  if (!(value >= kMinScale && value <= kMaxScale)) return std::nullopt;
  return value;
}

// A plain decimal number, finite.
std::optional<double> ParseReal(const std::string& text) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  if (first == last || end != last || error != std::errc() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A length or scale of a print: a plain decimal number above 0 (or from 0
// when `zeroAllowed`) and at most 1000, the millimetres of the largest print.
std::optional<double> ParsePrintNumber(const std::string& text, bool zeroAllowed) {
  // Nullopt stands for malformed text as well as for a number out of range, and PrintNumber words
  // one message for both.
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  // The finite test is needed for "nan", which from_chars accepts: the range test on the next line
  // asks only whether the value is too small or too large, and NaN answers no to each.
  if (first == last || end != last || error != std::errc() || !std::isfinite(value))
    return std::nullopt;
  // With zeroAllowed false, 0 is refused but 0.001 passes; with it true, 0 passes as well. The
  // upper bound itself is allowed in both cases.
  if (value < 0 || (value == 0 && !zeroAllowed) || value > kMaxPrintSideMm) return std::nullopt;
  return value;
}

// Rows with an empty Name are left out, since --format would have no word to choose them by. The
// list serves both the help and the error for an unknown --format.
std::vector<std::string> InputFormatNames() {
  std::vector<std::string> names;
  for (const InputFormat& format : InputFormats())
    if (!format.Name.empty()) names.emplace_back(format.Name);
  return names;
}

// The --to names standard output can take (StreamForm): a .gltf for
// standard output carries its buffer inside (a data: URI) rather than in a
// .bin beside it; an .obj keeps its materials in an .mtl, which one stream
// cannot hold beside it.
std::vector<std::string> StreamableOutputNames() {
  std::vector<std::string> names;
  for (const OutputFormat& format : OutputFormats())
    if (Streamable(format)) names.emplace_back(format.Name);
  return names;
}

std::vector<std::string> OutputFormatNames() {
  std::vector<std::string> names;
  for (const OutputFormat& format : OutputFormats()) names.emplace_back(format.Name);
  return names;
}

// What a row refused by standard output writes: "two files, the .obj and
// its .mtl".
std::string FilesWrittenText(const OutputFormat& format) {
  std::string text = format.SideFiles.size() == 1 ? "two files, the " : "several files, the ";
  text += format.Extensions.front();
  for (size_t i = 0; i < format.SideFiles.size(); ++i)
    text.append(i + 1 == format.SideFiles.size() ? " and its " : ", its ")
        .append(format.SideFiles[i].Extension);
  return text;
}

struct OptionRow;

// Parses the arguments in order; each option's row takes its value.
struct Parser {
  // Only a reference to the arguments is kept, so the vector must outlive the parser.
  explicit Parser(const std::vector<std::string>& arguments) : args(arguments) {}

  // Reads all arguments, then lets Finish check how they fit together, and returns the result with
  // its action set.
  ParsedCommandLine Run();

  bool Fail(std::string message) {
    if (result.Error.empty()) result.Error = std::move(message);
    return false;
  }
  // --model or --record: a whole number from 1.
  bool PartNumber(const std::string& option, const std::string& value, int& field) {
    const std::optional<int64_t> number = ParseWhole(value);
    if (!number || *number < 1 || *number > 1'000'000)
      return Fail(option + " needs a whole number from 1, not " + QuotedName(value));
    field = int(*number);
    options.PartChosen = true;
    return true;
  }
  bool Percentage(const std::string& option, const std::string& value, int64_t lo, int64_t hi,
                  uint8_t& field);
  bool ChooseOutput(const std::string& option, const std::string& name);
  // A print option's millimetres (or millimetres per Angstrom).
  bool PrintNumber(const std::string& option, const std::string& value, const char* unit,
                   bool zeroAllowed, double& field) {
    const std::optional<double> number = ParsePrintNumber(value, zeroAllowed);
    if (!number)
      return Fail(option + " needs a number of " + unit + (zeroAllowed ? " from 0" : " above 0") +
                  " to " + std::to_string(int(kMaxPrintSideMm)) + ", not " + QuotedName(value));
    field = *number;
    return true;
  }
  // --colour: a scheme's name, or uniform with its colour after ':', '=' or
  // a blank.
  bool Colour(const std::string& option, const std::string& value) {
    const std::string lower = LowerCase(value);
    constexpr std::string_view kUniform = "uniform";
    if (lower.starts_with(kUniform)) {
      const std::string colourText =
          value.size() > kUniform.size() ? value.substr(kUniform.size() + 1) : "";
      const char separator = value.size() > kUniform.size() ? value[kUniform.size()] : ':';
      const std::optional<Rgb> colour = ColourOfText(colourText);
      if (!colour || (separator != ':' && separator != '=' && separator != ' '))
        return Fail(option +
                    " uniform needs a colour, as uniform:orange or uniform:#FF8800, not \"" +
                    value + "\"");
      options.Colour.Scheme = ColourScheme::Uniform;
      options.Colour.Uniform = *colour;
      return true;
    }
    const ColourSchemeRow* row = ColourSchemeNamed(value);
    if (!row || row->Scheme == ColourScheme::Uniform) {
      std::vector<std::string> names;
      for (const ColourSchemeRow& scheme : ColourSchemeRows())
        names.push_back(scheme.Scheme == ColourScheme::Uniform ? "uniform:COLOUR"
                                                               : std::string(scheme.Name));
      return Fail("unknown " + option + " \"" + value + "\" (" + JoinWithOr(names) + ")");
    }
    options.Colour.Scheme = row->Scheme;
    return true;
  }
  bool Option(const std::string& option, std::optional<std::string> inlineValue);
  bool Finish();
  bool FinishInfo();
  bool FinishPreview();
  // The options given that do not change what the run writes.
  bool CheckScopes();

  std::vector<std::pair<const OptionRow*, std::string>> given;  // each row once, as named
  const std::vector<std::string>& args;
  // Index of the first argument not yet read. Run moves it past each argument, and Option moves it
  // once more when an option takes the following argument as its value.
  size_t next = 0;
  ParsedCommandLine result;
  // This and scene are references into result, so writing through them fills what Run returns.
  // They must be declared after result, and a copied Parser would still write into the result of
  // the first one.
  ConvertOptions& options = result.Options;
  SceneOptions& scene = result.Options.Scene;
  std::optional<int64_t> cpkBond;  // clamped once the CPK atom percentage is known
  std::string outputChoice;        // the option that chose the output format
  std::string outputName;          // the format name it gave
  bool printScaleGiven = false;    // --print-scale, which --print-size excludes
  bool help = false, version = false;
};

// Which outputs an option changes, by what their rows support. A print's
// option for a scene (--print-size for a .glb) is a mistake of the command
// line; any other option that the output ignores (--scale for a .3ds,
// --mode for the .asc, which is always ball and stick) is said as a note,
// so that one set of options serves a batch in several formats.
enum class Scope { Any, Scale, Instancing, Print, Materials, Shadows, Mode, Turn, Templates };

bool Changes(Scope scope, const OutputSupport& supports) {
  switch (scope) {
    case Scope::Any:
      return true;
    case Scope::Scale:
      return supports.Scale;
    case Scope::Instancing:
      return supports.Instancing;
    case Scope::Print:
      return supports.Print;
    case Scope::Materials:
      return supports.Materials;
    case Scope::Shadows:
      return supports.Shadows;
    case Scope::Mode:
      return supports.Mode;
    case Scope::Turn:
      return supports.Turn;
    case Scope::Templates:
      return supports.Templates;
  }
  return true;
}

bool IsMistakeElsewhere(Scope scope) {
  return scope == Scope::Print;
}

// One option: its names, the name of its value (empty: it takes none), its
// section and lines in the help, and what it does with the value.
struct OptionRow {
  std::vector<std::string_view> Names;
  std::string_view Value;
  int Section;
  std::string Help;  // one text, wrapped for --help; empty: shown with the row before
  bool (*Apply)(Parser& parser, const std::string& option, const std::string& value);
  Scope Applies = Scope::Any;  // the outputs it changes
};

// The help blocks. HelpText asks for each by name under its own heading, so a section added here
// stays out of the help until HelpText prints it too.
enum Section { kInputsOutputs, kScene, kPrint, kPreview, kOther };

constexpr int kHelpColumn = 26;  // where the help text of an option begins
// Counted from the left edge with the indent included, which leaves 78 - 26 = 52 characters for
// the text itself.
constexpr size_t kHelpWidth = 78;

// `text` broken at blanks into lines that end by column 78 in the help.
std::vector<std::string> Wrapped(const std::string& text) {
  // Words are placed greedily. A word longer than the 52 columns left is not split: it gets a line
  // to itself and runs over the edge.
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The 1 is the blank before the word. With 45 characters on the line, a word of 6 gives 26 +
    // 45 + 1 + 6 = 78 and still fits, while one of 7 starts a new line. The test for an empty line
    // prevents an empty line before an overlong word.
    if (!line.empty() && kHelpColumn + line.size() + 1 + word.size() > kHelpWidth) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& sentences) {
  std::string text;
  for (const std::string& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
  return text;
}

// Shows only the first extension of each format, so further ones that a format accepts do not
// appear in the help of -o or in the errors that use this list.
std::string OutputExtensions() {
  std::vector<std::string> extensions;
  for (const OutputFormat& format : OutputFormats()) extensions.emplace_back(format.Extensions[0]);
  return JoinWithOr(extensions);
}

// "3ds, asc, glb, gltf (a .gltf and its .bin), obj (an .obj and its .mtl),
// stl or 3mf".
std::string ToHelp() {
  std::vector<std::string> names;
  for (const OutputFormat& format : OutputFormats()) {
    std::string name(format.Name);
    if (!format.SideFiles.empty()) {
      name += " (the " + std::string(format.Extensions.front());
      for (const SideFile& side : format.SideFiles)
        name += " and its " + std::string(side.Extension);
      name += ")";
    }
    names.push_back(name);
  }
  return JoinWithOr(names);
}

// What standard output does with side files: "; a .gltf carries its .bin
// inside, and obj, whose .mtl cannot share the stream, is refused".
std::string StreamHelp() {
  std::string text;
  for (const OutputFormat& format : OutputFormats()) {
    if (format.SideFiles.empty()) continue;
    text += text.empty() ? "; " : ", and ";
    if (format.Stream == StreamForm::OneFile)
      text += "a " + std::string(format.Extensions.front()) + " carries its " +
              std::string(format.SideFiles.front().Extension) + " inside";
    else
      text += std::string(format.Name) + ", whose " +
              std::string(format.SideFiles.front().Extension) +
              " cannot share the stream, is refused";
  }
  return text;
}

// Taken from the first output row, the same row OutputFormatOfJob falls back to for -d without
// --to, so the help names the extension really used. The order of OutputFormats therefore decides
// the default.
std::string DefaultOutputExtension() {
  return std::string(OutputFormats().front().Extensions.front());
}

// "Otherwise the extension decides: .pdb .ent, .alc, ...; a .mol file is
// recognised by its content (Alchemy, MOL2 or MDL Mol)."
std::string FormatHelp() {
  std::string extensions;
  std::map<std::string, std::vector<std::string>> shared;
  std::vector<std::string> sharedOrder;
  for (const InputFormat& format : InputFormats()) {
    if (format.Name.empty()) continue;
    // Appended piece by piece: g++ 12 misreads "" + string as an
    // overlapping copy (-Wrestrict).
    if (!extensions.empty()) extensions += ", ";
    for (size_t i = 0; i < format.Extensions.size(); ++i)
      extensions.append(i ? " " : "").append(format.Extensions[i]);
    for (std::string_view extension : format.SharedExtensions) {
      auto& titles = shared[std::string(extension)];
      if (titles.empty()) sharedOrder.emplace_back(extension);
      titles.emplace_back(format.Title);
    }
  }
  std::vector<std::string> sentences = {
      "read every input as " + JoinWithOr(InputFormatNames()) + ".",
      "Otherwise the extension decides: " + extensions + ";"};
  sentences.push_back(
      "a gzip-compressed file is read as it is, its final .gz left out before the extension "
      "decides (1ubq.pdb.gz is PDB);");
  for (const std::string& extension : sharedOrder)
    sentences.push_back("a " + extension + " file is recognised by its content (" +
                        JoinWithOr(shared[extension]) + "),");
  std::vector<std::string> sniffed;
  for (const InputFormat* format : SniffedFormats({})) sniffed.emplace_back(format->Title);
  sentences.push_back("and so is a file of another extension (" + JoinWithOr(sniffed) + ").");
  return Joined(sentences);
}

// --select's help: examples, then every word of the language.
std::string SelectionHelp() {
  std::string words;
  for (const SelectionWord& word : SelectionWords())
    words.append(words.empty() ? "" : ", ")
        .append(word.Word)
        .append(word.Arguments.empty() ? "" : " ")
        .append(word.Arguments);
  return "show only the atoms SEL selects (and the bonds between them), as 'protein and chain "
         "A', 'not water', 'within 5 of ligand' or 'resi 10-40 or resname HEM'. Words: " +
         words + ", and parentheses.";
}

// --colour's help: each scheme's row.
std::string ColourHelp() {
  std::vector<std::string> sentences;
  for (const ColourSchemeRow& row : ColourSchemeRows())
    sentences.push_back(std::string(row.Name).append(": ").append(row.Help).append(";"));
  sentences.back().back() = '.';
  sentences.push_back(
      "COLOUR is a CSS colour name or #RRGGBB. The .3ds and .asc files of the element scheme keep "
      "their material names.");
  return Joined(sentences);
}

const std::vector<OptionRow>& OptionRows() {
  using P = Parser;
  using S = const std::string;
  static const std::vector<OptionRow> rows = {
      {{"-o", "--output"},
       "FILE",
       kInputsOutputs,
       "the output file, one input only; its extension, " + OutputExtensions() +
           " (any letter case), decides the format. -o - writes the scene to standard output, "
           "in the format --to names" +
           StreamHelp(),
       [](P& p, S&, S& value) {
         if (!p.options.OutputFile.empty()) return p.Fail("-o is given twice");
         p.options.OutputFile = value;
         return true;
       }},
      {{"-d", "--directory"},
       "DIR",
       kInputsOutputs,
       "each input becomes DIR/<name>" + DefaultOutputExtension() +
           ", or of the format --to names (the folder is made if missing)",
       [](P& p, S&, S& value) {
         if (!p.options.OutputDirectory.empty()) return p.Fail("-d is given twice");
         p.options.OutputDirectory = value;
         return true;
       }},
      {{"--keep-extension"},
       "",
       kInputsOutputs,
       "with -d: name each output after the whole input name, DIR/1hpv.pdb.glb rather than "
       "DIR/1hpv.glb, so that one molecule in several formats gives distinct outputs (a final "
       ".gz is left out)",
       [](P& p, S&, S&) { return p.options.KeepExtension = true; }},
      {{"--asc"},
       "",
       kInputsOutputs,
       "with -d: write DIR/<name>.asc instead (as --to asc)",
       [](P& p, S& option, S&) { return p.ChooseOutput(option, "asc"); }},
      {{"--to"},
       "NAME",
       kInputsOutputs,
       "with -d: write every input as " + ToHelp() +
           "; with -o: the format of -o - and of a name whose extension tells none",
       [](P& p, S& option, S& value) { return p.ChooseOutput(option, LowerCase(value)); }},
      {{"--format"},
       "NAME",
       kInputsOutputs,
       FormatHelp(),
       [](P& p, S&, S& value) {
         p.options.Format = InputFormatNamed(LowerCase(value));
         if (!p.options.Format)
           return p.Fail("unknown --format " + QuotedName(value) + " (" +
                         JoinWithOr(InputFormatNames()) + ")");
         return true;
       }},
      {{"--model"},
       "N",
       kInputsOutputs,
       "the Nth model of a multi-model PDB or mmCIF file (default 1)",
       [](P& p, S& option, S& value) {
         return p.options.ModelGiven = p.PartNumber(option, value, p.options.Model);
       }},
      {{"--record"},
       "N",
       kInputsOutputs,
       "the Nth molecule of an SD or MOL2 file (default 1)",
       [](P& p, S& option, S& value) {
         return p.options.RecordGiven = p.PartNumber(option, value, p.options.Record);
       }},
      {{"--all"},
       "",
       kInputsOutputs,
       "every model of a PDB or mmCIF file, or every record of an SD, MDL or MOL2 "
       "file, to its own output, numbered: NAME-001.EXT, NAME-002.EXT, ... from the -o "
       "name or DIR/<name>",
       [](P& p, S&, S&) { return p.options.All = true; }},
      {{"--assembly"},
       "ID",
       kInputsOutputs,
       "the biological assembly ID of an mmCIF file, built from its operators",
       [](P& p, S&, S& value) {
         p.options.Assembly = value;
         return true;
       }},
      {{"--info"},
       "",
       kInputsOutputs,
       "describe each input as JSON on standard output instead of converting it: "
       "counts, models, chains, residues with their secondary structure, and the "
       "load's warnings (several inputs: an array)",
       [](P& p, S&, S&) { return p.options.Info = true; }},
      {{"--secondary-structure"},
       "FROM",
       kScene,
       "file (the HELIX and SHEET records or their mmCIF tables), compute (from the "
       "backbone's hydrogen bonds) or auto (the file's records when it has any; the "
       "default)",
       [](P& p, S& option, S& value) {
         static const std::map<std::string, StructureSource> sources = {
             {"auto", StructureSource::Auto},
             {"file", StructureSource::File},
             {"compute", StructureSource::Compute},
         };
         const auto source = sources.find(LowerCase(value));
         if (source == sources.end())
           return p.Fail("unknown " + option + " \"" + value + "\" (file, compute or auto)");
         p.options.SecondaryStructure = source->second;
         return true;
       }},
      {{"--mode"},
       "MODE",
       kScene,
       "sticks, spacefill, ball-and-stick (the default, as after Open in the window) or cpk (ball "
       "and stick with van der Waals radii)",
       [](P& p, S& option, S& value) {
         static const std::map<std::string, uint8_t> modes = {
             {"sticks", DisplaySticks},
             {"spacefill", DisplaySpacefill},
             {"ball-and-stick", DisplayBallStick},
             {"cpk", DisplayBallStickCpk},
         };
         auto mode = modes.find(LowerCase(value));
         if (mode == modes.end())
           return p.Fail("unknown " + option + " " + QuotedName(value) +
                         " (sticks, spacefill, ball-and-stick or cpk)");
         p.options.Mode = mode->second;
         return true;
       },
       Scope::Mode},
      {{"--atom-radius"},
       "P",
       kScene,
       "ball-and-stick atom radius, percent of the standard radius of 0.6 A (30..100, default 80)",
       [](P& p, S& option, S& value) {
         return p.Percentage(option, value, 30, 100, p.scene.AtomBallStick);
       },
       Scope::Mode},
      {{"--bond-radius"},
       "P",
       kScene,
       "ball-and-stick bond radius, percent of the atom radius (10..80, default 33)",
       [](P& p, S& option, S& value) {
         return p.Percentage(option, value, 10, 80, p.scene.BondBallStick);
       },
       Scope::Mode},
      {{"--cpk-atom-radius"},
       "P",
       kScene,
       "cpk atom radius, percent of the element's van der Waals radius (10..60, default 30)",
       [](P& p, S& option, S& value) {
         return p.Percentage(option, value, 10, 60, p.scene.AtomBallStickWaal);
       },
       Scope::Mode},
      {{"--cpk-bond-radius"},
       "P",
       kScene,
       "cpk bond radius, percent of the standard bond radius of 0.32 A (20..1.75 x the cpk atom "
       "radius, default 40); values outside a range are brought into it, with a note",
       [](P& p, S& option, S& value) {
         p.cpkBond = ParseWhole(value);
         if (!p.cpkBond)
           return p.Fail(option + " needs a whole number of percent, not " + QuotedName(value));
         return true;
       },
       Scope::Mode},
      {{"--bond-material"},
       "M",
       kScene,
       "copper (default), silver or gold",
       [](P& p, S& option, S& value) {
         static const std::map<std::string, uint8_t> materials = {
             {"copper", BondCopper}, {"silver", BondSilver}, {"gold", BondGold}};
         auto material = materials.find(LowerCase(value));
         if (material == materials.end())
           return p.Fail("unknown " + option + " " + QuotedName(value) +
                         " (copper, silver or gold)");
         p.scene.RenderBondMat = material->second;
         return true;
       }},
      {{"--bond-colours"},
       "C",
       kScene,
       "metal: each bond one cylinder in the bond material (the default); atoms: two half "
       "cylinders, each in the colour of its atom",
       [](P& p, S& option, S& value) {
         static const std::map<std::string, bool> colourings = {{"metal", false}, {"atoms", true}};
         auto colouring = colourings.find(LowerCase(value));
         if (colouring == colourings.end())
           return p.Fail("unknown " + option + " " + QuotedName(value) + " (metal or atoms)");
         p.scene.BondColoursByAtoms = colouring->second;
         return true;
       }},
      {{"--no-cast-shadows"},
       "",
       kScene,
       "atoms cast no shadows (they do by default)",
       [](P& p, S&, S&) { return !(p.scene.AtomCastShadow = false); },
       Scope::Shadows},
      {{"--cast-shadows"},
       "",
       kScene,
       "",
       [](P& p, S&, S&) { return p.scene.AtomCastShadow = true; },
       Scope::Shadows},
      {{"--receive-shadows"},
       "",
       kScene,
       "atoms receive shadows (they do not by default)",
       [](P& p, S&, S&) { return p.scene.AtomRecvShadow = true; },
       Scope::Shadows},
      {{"--no-receive-shadows"},
       "",
       kScene,
       "",
       [](P& p, S&, S&) { return !(p.scene.AtomRecvShadow = false); },
       Scope::Shadows},
      {{"--hide-hydrogens"},
       "",
       kScene,
       "leave out hydrogen atoms and their bonds",
       [](P& p, S&, S&) { return p.scene.HideHydrogens = true; }},
      {{"--hide-unbonded"},
       "",
       kScene,
       "leave out atoms without bonds",
       [](P& p, S&, S&) { return p.scene.HideUnbonded = true; }},
      {{"--hide-water"},
       "",
       kScene,
       "leave out water molecules (as --select 'not water')",
       [](P& p, S&, S&) { return p.options.HideWater = true; }},
      {{"--select"},
       "SEL",
       kScene,
       SelectionHelp(),
       [](P& p, S& option, S& value) {
         if (!p.options.Selection.empty())
           return p.Fail(option + " is given twice: join selections with and, or");
         const ParsedSelection parsed = ParseSelection(value);
         if (!parsed.Ok())
           return p.Fail(option + " " + QuotedName(value) + ": column " +
                         std::to_string(parsed.Error->Column) + ": " + parsed.Error->Message);
         p.options.Selection = value;
         return true;
       }},
      {{"--colour", "--color"},
       "SCHEME",
       kScene,
       ColourHelp(),
       [](P& p, S& option, S& value) { return p.Colour(option, value); }},
      {{"--colour-range", "--color-range"},
       "LO,HI",
       kScene,
       "the values the bfactor and hydrophobicity gradients run over (default: the file's "
       "B-factors, the whole hydropathy scale)",
       [](P& p, S& option, S& value) {
         const size_t comma = value.find(',');
         std::optional<double> low, high;
         if (comma != std::string::npos) {
           low = ParseReal(value.substr(0, comma));
           high = ParseReal(value.substr(comma + 1));
         }
         if (!low || !high || !(*low < *high))
           return p.Fail(option + " needs two numbers LO,HI with LO below HI, not \"" + value +
                         "\"");
         p.options.Colour.Range = ValueRange{*low, *high};
         return true;
       }},
      {{"--instancing"},
       "",
       kScene,
       "glTF: one instanced node per mesh (EXT_mesh_gpu_instancing) instead of a node per atom and "
       "bond, for big scenes",
       [](P& p, S&, S&) { return p.scene.Instancing = true; },
       Scope::Instancing},
      {{"--scale"},
       "F",
       kScene,
       "glTF and OBJ: F scene units per Angstrom (default 1; glTF units are metres: 0.1 gives "
       "nanometres, 0.01 a centimetre per Angstrom)",
       [](P& p, S& option, S& value) {
         const std::optional<double> scale = ParseScale(value);
         if (!scale)
           return p.Fail(option + " needs a number from " + kScaleRangeText + ", not " +
                         QuotedName(value));
         p.scene.Scale = *scale;
         return true;
       },
       Scope::Scale},
      {{"--turn"},
       "V,H",
       kScene,
       "turn the molecule before the export by V steps of the window's vertical scroll bar, then H "
       "steps of the horizontal one; a step is 18 degrees, negative steps turn the other way",
       [](P& p, S&, S& value) {
         const size_t comma = value.find(',');
         std::optional<int64_t> v, h;
         if (comma != std::string::npos) {
           v = ParseWhole(value.substr(0, comma));
           h = ParseWhole(value.substr(comma + 1));
         }
         if (!v || !h)
           return p.Fail("--turn needs two whole numbers of steps, V,H, not " + QuotedName(value));
         if (std::max(std::abs(*v), std::abs(*h)) > kMaxTurnSteps)
           return p.Fail("--turn takes at most " + std::to_string(kMaxTurnSteps) +
                         " steps either way");
         p.options.VerticalSteps = int(*v);
         p.options.HorizontalSteps = int(*h);
         return true;
       },
       Scope::Turn},
      {{"--sphere"},
       "FILE.asc",
       kScene,
       "the sphere template (default: the bundled sphere-162.asc)",
       [](P& p, S&, S& value) {
         p.options.SphereTemplate = value;
         return true;
       },
       Scope::Templates},
      {{"--cylinder"},
       "FILE.asc",
       kScene,
       "the cylinder template (default: the bundled cylinder-16.asc)",
       [](P& p, S&, S& value) {
         p.options.CylinderTemplate = value;
         return true;
       },
       Scope::Templates},
      {{"--materials"},
       "FILE.3ds",
       kScene,
       "copy the first material and the viewport layout of this .3ds file into every .3ds file "
       "written",
       [](P& p, S&, S& value) {
         p.options.MaterialsFile = value;
         return true;
       },
       Scope::Materials},
      {{"--no-material-definitions"},
       "",
       kScene,
       "name the materials in a .3ds file without defining their colours (by default every "
       "material the scene uses is defined, a copied one taking its place)",
       [](P& p, S&, S&) { return !(p.scene.MaterialDefinitions = false); },
       Scope::Materials},
      {{"--material-definitions"},
       "",
       kScene,
       "",
       [](P& p, S&, S&) { return p.scene.MaterialDefinitions = true; },
       Scope::Materials},
      {{"--print-scale"},
       "MM_PER_ANGSTROM",
       kPrint,
       "millimetres of the print per Angstrom (default " + FormatMm(kDefaultMmPerAngstrom) +
           ": a small protein prints a few centimetres across; a molecule under " +
           FormatMm(kSmallPrintMm) + " mm then prints " + FormatMm(kSmallMoleculePrintMm) +
           " mm long)",
       [](P& p, S& option, S& value) {
         p.printScaleGiven = true;
         double scale = 0;
         if (!p.PrintNumber(option, value, "millimetres per Angstrom", false, scale)) return false;
         p.scene.Print.MmPerAngstrom = scale;
         return true;
       },
       Scope::Print},
      {{"--print-size"},
       "MM",
       kPrint,
       "instead, the print's longest side in millimetres (at most " + FormatMm(kMaxPrintSideMm) +
           ")",
       [](P& p, S& option, S& value) {
         double side = 0;
         if (!p.PrintNumber(option, value, "millimetres", false, side)) return false;
         p.scene.Print.LongestSideMm = side;
         return true;
       },
       Scope::Print},
      {{"--min-thickness"},
       "MM",
       kPrint,
       "bonds thinner than MM are thickened to it, and atoms are never thinner than their bonds "
       "(default " +
           FormatMm(PrintOptions{}.MinThicknessMm) + ")",
       [](P& p, S& option, S& value) {
         return p.PrintNumber(option, value, "millimetres", true, p.scene.Print.MinThicknessMm);
       },
       Scope::Print},
      {{"--keep-unbonded"},
       "",
       kPrint,
       "keep unbonded atoms, ions and water molecules bonded to nothing else, which would fall "
       "off the print (left out by default)",
       [](P& p, S&, S&) { return p.scene.Print.KeepUnbonded = true; },
       Scope::Print},
      {{"--print-parts"},
       "PARTS",
       kPrint,
       "joined: pieces that do not touch (the chains of a complex, a ligand) are joined by thin "
       "struts into one part (the default); separate: each is a part of its own",
       [](P& p, S& option, S& value) {
         static const std::map<std::string, PrintParts> parts = {
             {"joined", PrintParts::Joined}, {"separate", PrintParts::Separate}};
         auto chosen = parts.find(LowerCase(value));
         if (chosen == parts.end())
           return p.Fail("unknown " + option + " " + QuotedName(value) + " (joined or separate)");
         p.scene.Print.Parts = chosen->second;
         return true;
       },
       Scope::Print},
      {{"--print-detail"},
       "MM",
       kPrint,
       "the size of the surface's voxels in millimetres (default " +
           FormatMm(PrintOptions{}.DetailMm) + "), coarsened to stay within --max-triangles",
       [](P& p, S& option, S& value) {
         return p.PrintNumber(option, value, "millimetres", false, p.scene.Print.DetailMm);
       },
       Scope::Print},
      {{"--max-triangles"},
       "N",
       kPrint,
       "the most triangles of the surface (default " + std::to_string(PrintOptions{}.MaxTriangles) +
           ")",
       [](P& p, S& option, S& value) {
         const std::optional<int64_t> number = ParseWhole(value);
         if (!number || *number < kMinPrintTriangles || *number > int64_t(UINT32_MAX))
           return p.Fail(option + " needs a whole number from " +
                         std::to_string(kMinPrintTriangles) + " to " + std::to_string(UINT32_MAX) +
                         ", not " + QuotedName(value));
         p.scene.Print.MaxTriangles = uint64_t(*number);
         return true;
       },
       Scope::Print},
      {{"--preview"},
       "FILE.png",
       kPreview,
       "also draw the window's flat preview of the written scene as a PNG image (one input only)",
       [](P& p, S&, S& value) {
         p.options.PreviewFile = value;
         return true;
       }},
      {{"--size"},
       "WxH",
       kPreview,
       "its size in pixels (default 400x400, at most 4096x4096)",
       [](P& p, S&, S& value) {
         const size_t x = LowerCase(value).find('x');
         std::optional<int64_t> w, h;
         if (x != std::string::npos) {
           w = ParseWhole(value.substr(0, x));
           h = ParseWhole(value.substr(x + 1));
         }
         if (!w || !h)
           return p.Fail("--size needs WIDTHxHEIGHT in pixels, not " + QuotedName(value));
         if (*w < kMinPreviewSide || *h < kMinPreviewSide || *w > kMaxPreviewSide ||
             *h > kMaxPreviewSide)
           return p.Fail("--size takes " + std::to_string(kMinPreviewSide) + " to " +
                         std::to_string(kMaxPreviewSide) + " pixels a side");
         p.options.PreviewWidth = int(*w);
         p.options.PreviewHeight = int(*h);
         return true;
       }},
      {{"-j", "--jobs"},
       "N",
       kOther,
       "convert N inputs at a time (default: one per core; -j 1: one after the other); the files "
       "written and the lines said are the same for every N",
       [](P& p, S& option, S& value) {
         const std::optional<int64_t> number = ParseWhole(value);
         if (!number || *number < 1 || *number > kMaxJobs)
           return p.Fail(option + " needs a whole number from 1 to " + std::to_string(kMaxJobs) +
                         ", not " + QuotedName(value));
         p.options.Jobs = int(*number);
         return true;
       }},
      {{"--skip-existing"},
       "",
       kOther,
       "keep an output that exists and is newer than its input instead of writing it again (a "
       "batch stopped half-way goes on where it was)",
       [](P& p, S&, S&) { return p.options.SkipExisting = true; }},
      {{"--strict"},
       "",
       kOther,
       "warnings are failures: an input whose reading warns (a file cut short, say) is not "
       "written, and the exit status is 1",
       [](P& p, S&, S&) { return p.options.Strict = true; }},
      {{"-q", "--quiet"},
       "",
       kOther,
       "no progress, no notes and no \"wrote\" lines: only warnings and errors (given twice, as "
       "-qq)",
       [](P& p, S&, S&) {
         p.options.Quiet = std::min(p.options.Quiet + 1, kQuietErrors);
         return true;
       }},
      {{"-qq"},
       "",
       kOther,
       "only errors: no warnings either",
       [](P& p, S&, S&) {
         p.options.Quiet = kQuietErrors;
         return true;
       }},
      {{"-h", "--help"}, "", kOther, "this text", [](P& p, S&, S&) { return p.help = true; }},
      {{"--version"},
       "",
       kOther,
       "the program's version",
       [](P& p, S&, S&) { return p.version = true; }},
  };
  return rows;
}

// Names must match exactly, including letter case, and shortened long names are not recognised.
// The result is null for an unknown name.
const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : OptionRows())
    if (std::find(row.Names.begin(), row.Names.end(), name) != row.Names.end()) return &row;
  return nullptr;
}

bool Parser::Percentage(const std::string& option, const std::string& value, int64_t lo, int64_t hi,
                        uint8_t& field) {
  const std::optional<int64_t> number = ParseWhole(value);
  if (!number) return Fail(option + " needs a whole number of percent, not " + QuotedName(value));
  const int64_t clamped = ClampSetting(*number, lo, hi);
  if (clamped != *number)
    result.Notes.push_back(option + " " + value + " is outside " + std::to_string(lo) + ".." +
                           std::to_string(hi) + ": using " + std::to_string(clamped));
  field = uint8_t(clamped);
  return true;
}

bool Parser::ChooseOutput(const std::string& option, const std::string& name) {
  const OutputFormat* format = OutputFormatNamed(name);
  if (!format)
    return Fail("unknown " + option + " " + QuotedName(name) + " (" +
                JoinWithOr(OutputFormatNames()) + ")");
  if (options.Output && options.Output != format)
    return Fail(outputChoice + " and " + option + " ask for different output formats");
  options.Output = format;
  outputChoice = option;
  outputName = name;
  return true;
}

bool Parser::Option(const std::string& option, std::optional<std::string> inlineValue) {
  const OptionRow* row = FindOption(option);
  if (!row) return Fail("unknown option " + BareName(option) + " (see --help)");
  std::string value;
  if (row->Value.empty()) {
    if (inlineValue) return Fail(option + " takes no value");
  } else if (inlineValue) {
    value = *inlineValue;
  } else {
    if (next >= args.size()) return Fail(option + " needs a value");
    value = args[next++];
  }
  if (!row->Value.empty() && value.empty()) return Fail(option + " needs a value");
  // A flag's code stores true or false; only a failure is told by Fail.
  const bool applied = row->Apply(*this, option, value);
  if (std::none_of(given.begin(), given.end(), [&](const auto& g) { return g.first == row; }))
    given.emplace_back(row, option);
  return row->Value.empty() ? result.Error.empty() : applied;
}

bool Parser::Finish() {
  // The CPK bond percentage's upper bound follows the CPK atom percentage, and
  // the default is held to it as well, as when the settings are read.
  const int64_t limit = BondBallStickWaalLimit(scene.AtomBallStickWaal);
  const int64_t bond = cpkBond.value_or(scene.BondBallStickWaal);
  const int64_t clamped = ClampSetting(bond, 20, limit);
  if (clamped != bond)
    result.Notes.push_back((cpkBond ? "--cpk-bond-radius " : "the default --cpk-bond-radius ") +
                           std::to_string(bond) + " is outside 20.." + std::to_string(limit) +
                           " for a CPK atom radius of " + std::to_string(scene.AtomBallStickWaal) +
                           ": using " + std::to_string(clamped));
  scene.BondBallStickWaal = uint8_t(clamped);

  if (options.Colour.Range && options.Colour.Scheme != ColourScheme::BFactor &&
      options.Colour.Scheme != ColourScheme::Hydrophobicity)
    result.Notes.push_back(
        "--colour-range applies to --colour bfactor and hydrophobicity only: "
        "not used");

  if (printScaleGiven && scene.Print.LongestSideMm)
    return Fail("give --print-scale or --print-size, not both");

  if (options.Inputs.empty()) return Fail("no input file");
  const auto standardInputs =
      std::count(options.Inputs.begin(), options.Inputs.end(), std::string(kStandardStream));
  if (standardInputs > 1) return Fail("standard input (-) is given more than once");
  if (standardInputs > 0 && !options.OutputDirectory.empty())
    return Fail("standard input has no name to name its output in " +
                BareName(options.OutputDirectory) + " by: give -o FILE");
  if (options.Info) return FinishInfo();
  if (options.All && options.PartChosen)
    return Fail("--all converts every model and record; --model and --record choose one");
  if (options.All && !options.PreviewFile.empty())
    return Fail("--preview draws one molecule, but --all writes one scene for each");
  if (options.KeepExtension && options.OutputDirectory.empty())
    return Fail("--keep-extension names the outputs of -d; with -o the name is yours");
  if (options.OutputFile == kStandardStream) {
    if (options.Inputs.size() > 1)
      return Fail("-o names one output, but " + std::to_string(options.Inputs.size()) +
                  " inputs are given (use -d DIRECTORY)");
    if (!options.Output || outputChoice == "--asc")
      return Fail("-o - writes the scene to standard output: give its format with --to " +
                  JoinWithOr(StreamableOutputNames()));
    if (!Streamable(*options.Output))
      return Fail("--to " + outputName + " writes " + FilesWrittenText(*options.Output) +
                  ", which standard output cannot hold: use --to " +
                  JoinWithOr(StreamableOutputNames()));
    if (options.All)
      return Fail("--all writes one scene for each model, standard output holds one");
    scene.OneFile = options.Output->Stream == StreamForm::OneFile;
    return FinishPreview();
  }
  if (options.OutputFile.empty() == options.OutputDirectory.empty())
    return Fail(options.OutputFile.empty() ? "give the output with -o FILE or -d DIRECTORY"
                                           : "give either -o or -d, not both");
  if (!options.OutputFile.empty()) {
    if (options.Inputs.size() > 1)
      return Fail("-o names one output, but " + std::to_string(options.Inputs.size()) +
                  " inputs are given (use -d DIRECTORY)");
    const OutputFormat* byName = OutputFormatOfPath(options.OutputFile);
    if (!byName && (!options.Output || outputChoice == "--asc"))
      return Fail("cannot tell the output format of " + QuotedName(options.OutputFile) +
                  ": name it " + OutputExtensions() + " (or give --to)");
    if (outputChoice == "--asc" && byName != options.Output)
      return Fail("--asc goes with -d; with -o the output's extension decides");
    if (byName && options.Output && byName != options.Output)
      return Fail(outputChoice + " " + std::string(options.Output->Name) + " does not match " +
                  QuotedName(options.OutputFile) + ": with -o the output's extension decides");
  }
  return FinishPreview();
}

bool Parser::FinishInfo() {
  if (!options.OutputFile.empty() || !options.OutputDirectory.empty())
    return Fail("--info describes the inputs on standard output: it takes no -o or -d");
  if (options.All)
    return Fail("--info describes one model or record: choose it with --model or --record");
  if (!options.PreviewFile.empty()) return Fail("--info draws no preview");
  return true;
}

// "the .glb, .gltf and .obj files".
std::string OutputsChanged(Scope scope) {
  std::vector<std::string> extensions;
  for (const OutputFormat& format : OutputFormats())
    if (Changes(scope, format.Supports)) extensions.emplace_back(format.Extensions.front());
  std::string text = extensions.front();
  for (size_t i = 1; i < extensions.size(); ++i)
    text += (i + 1 == extensions.size() ? " and " : ", ") + extensions[i];
  return text;
}

bool Parser::CheckScopes() {
  // Every output of a run is of one format: -o's, else --to's, else the first row's.
  const OutputFormat* format = options.OutputFile.empty() || options.OutputFile == kStandardStream
                                   ? (options.Output ? options.Output : &OutputFormats().front())
                                   : OutputFormatOfJob(options, options.OutputFile);
  if (!format) return true;
  const std::string written = std::string(format->Extensions.front());
  for (const auto& [row, name] : given) {
    if (Changes(row->Applies, format->Supports)) continue;
    if (IsMistakeElsewhere(row->Applies))
      return Fail(name + " applies to " + OutputsChanged(row->Applies) + " outputs, not to the " +
                  written + " this run writes");
    result.Notes.push_back(name + " does not change the " + written +
                           " this run writes (it applies to " + OutputsChanged(row->Applies) + ")");
  }
  return true;
}

bool Parser::FinishPreview() {
  if (!CheckScopes()) return false;
  if (!options.PreviewFile.empty() && !LowerCase(options.PreviewFile).ends_with(".png"))
    return Fail("--preview writes a PNG image: name it .png, not " +
                QuotedName(options.PreviewFile));
  if (!options.PreviewFile.empty() && options.Inputs.size() > 1)
    return Fail("--preview draws one molecule, but " + std::to_string(options.Inputs.size()) +
                " inputs are given");
  return true;
}

ParsedCommandLine Parser::Run() {
  bool optionsEnded = false;
  while (next < args.size()) {
    const std::string& argument = args[next++];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options.Inputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string option = argument;
    std::optional<std::string> inlineValue;
    if (const size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string::npos) {
      option = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    } else if (const OptionRow* row = FindOption(argument.substr(0, 2));
               !argument.starts_with("--") && argument.size() > 2 && row && !row->Value.empty()) {
      // A short option with its value attached, as in -j8.
      option = argument.substr(0, 2);
      inlineValue = argument.substr(2);
    }
    if (!Option(option, inlineValue)) break;
  }
  if (result.Error.empty()) {
    if (help) {
      result.What = ParsedCommandLine::Action::Help;
      return result;
    }
    if (version) {
      result.What = ParsedCommandLine::Action::Version;
      return result;
    }
    if (Finish()) {
      result.What =
          options.Info ? ParsedCommandLine::Action::Info : ParsedCommandLine::Action::Convert;
      return result;
    }
  }
  result.What = ParsedCommandLine::Action::Error;
  return result;
}

// How a row's names read: "-o, --output FILE", "-qq", and "    --asc",
// whose long name lines up with those after a short one.
std::string RowUsage(const OptionRow& row) {
  std::string usage = row.Names.front().starts_with("--") ? "    " : "";
  for (size_t i = 0; i < row.Names.size(); ++i) usage.append(i ? ", " : "").append(row.Names[i]);
  if (!row.Value.empty()) usage.append(" ").append(row.Value);
  return usage;
}

// "  -o, --output FILE       the output file; ..." and its further lines,
// the text in its column from kHelpColumn; names too long for their column
// have the text begin on the next line.
std::string OptionHelp(const OptionRow& row) {
  std::string text = "  " + RowUsage(row);
  const std::vector<std::string> lines = Wrapped(row.Help);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 || text.size() + 2 > size_t(kHelpColumn)) {
      text += "\n";
      text += std::string(size_t(kHelpColumn), ' ');
    } else {
      text += std::string(size_t(kHelpColumn) - text.size(), ' ');
    }
    text += lines[i];
  }
  return text + "\n";
}

// Walks the whole table, so rows of one section need not stand together, but they appear in table
// order.
std::string SectionHelp(int section) {
  std::string text;
  for (const OptionRow& row : OptionRows())
    if (row.Section == section) text += OptionHelp(row);
  return text;
}

}  // namespace

// Three words give "a, b or c", two give "a or b", one stands alone and an empty list gives empty
// text.
std::string JoinWithOr(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// The arguments must come without the program's name, because Run would take it for the first
// input. Nothing is thrown for a bad command line: look at What in the result, and at Error when
// it says so.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  return Parser(arguments).Run();
}

// With -o the extension of output comes first, then --to. With -d the extension is not looked at:
// --to decides, or else the first output row. Null is left for -o when neither tells a format, a
// combination Finish refuses.
const OutputFormat* OutputFormatOfJob(const ConvertOptions& options, const std::string& output) {
  if (!options.OutputFile.empty())
    if (const OutputFormat* byName = OutputFormatOfPath(output)) return byName;
  if (options.Output) return options.Output;
  return options.OutputFile.empty() ? &OutputFormats().front() : nullptr;
}

// Part 7 of 12 turns "out/1ubq.3ds" into "out/1ubq-007.3ds"; of 1500 parts it would be "-0007".
// Taking the width from parts gives all files of a run equally long numbers, so sorting by name
// keeps the order of the parts. The caller passes the same parts for each.
std::string NumberedOutput(const std::string& output, int part, int parts) {
  std::string digits = std::to_string(part);
  const size_t width = std::max<size_t>(3, std::to_string(parts).size());
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  const std::filesystem::path path(output);
  std::filesystem::path numbered = path.parent_path() / path.stem();
  // += joins text directly to the file name, where / would begin a new path component. Only the
  // last extension is moved behind the number: "a.b.obj" becomes "a.b-001.obj".
  numbered += "-" + digits;
  numbered += path.extension();
  return numbered.string();
}

namespace {

// Text for a Markdown table cell: no "|" ends the cell, no "<name>" reads
// as a tag.
std::string MarkdownCell(const std::string& text) {
  std::string cell;
  for (char c : text) {
    if (c == '|')
      cell += "\\|";
    else if (c == '<')
      cell += "&lt;";
    else if (c == '>')
      cell += "&gt;";
    else
      cell += c;
  }
  return cell;
}

}  // namespace

std::string OptionTableMarkdown() {
  std::string table = "| Option | What it does |\n|---|---|\n";
  std::string names, help;
  const auto flush = [&] {
    if (!names.empty()) table += "| " + names + " | " + MarkdownCell(help) + " |\n";
  };
  for (int section : {kInputsOutputs, kScene, kPrint, kPreview, kOther})
    for (const OptionRow& row : OptionRows()) {
      if (row.Section != section) continue;
      std::string usage;
      for (size_t i = 0; i < row.Names.size(); ++i) {
        usage.append(i ? ", `" : "`").append(row.Names[i]);
        if (i + 1 == row.Names.size() && !row.Value.empty()) usage.append(" ").append(row.Value);
        usage.append("`");
      }
      // A row without help of its own is the other half of the one before.
      if (row.Help.empty() && !names.empty()) {
        names += ", " + usage;
        continue;
      }
      flush();
      names = usage;
      help = row.Help;
    }
  flush();
  return table;
}

std::string UsageLine() {
  return "usage: zelto-convert [OPTIONS] INPUT... (-o OUTPUT | -d DIRECTORY)";
}

// The order of the sections is set here, not by the enum. The option lines, defaults and limits
// come from the table and constants, but the prose between them is fixed text and must be kept
// true by hand when behaviour changes.
std::string HelpText() {
  return UsageLine() + R"(

Converts molecule files to 3-D scenes, one sphere per atom and one cylinder
per bond: a binary 3D Studio .3ds file, a 3D Studio ASCII .asc file, a glTF
or an OBJ scene; or to one closed solid for 3-D printing, a binary .stl or a
coloured .3mf file. Each input is converted on its own, as if the program had
just started, so a file gives the same bytes alone or in a batch. No settings
file is read. An INPUT of - is standard input, told by its content (or
--format); -o - writes the scene to standard output.

Inputs and outputs:
)" + SectionHelp(kInputsOutputs) +
         R"(
Scene:
)" + SectionHelp(kScene) +
         R"(
The .asc export, as in the window, always writes ball and stick with fixed
radii (atoms 0.48 A, bonds 0.16 A) in the molecule's own orientation: --mode,
the radius percentages and --turn do not change it; the bond material, the
bond colours and the hidden atoms do.

Printing (.stl and .3mf):
)" + SectionHelp(kPrint) +
         R"(
A printed solid is the union of the shown atoms and bonds as one closed
surface in millimetres: --mode, the radius percentages, the hidden atoms and
--turn apply, the templates do not. What printing changes (thickened bonds,
left-out atoms, coarser detail) and the printed size are told as notes. A
print over 1 m on a side, a surface over --max-triangles at the coarsest
detail, one needing more than )" +
         FormatCount(kSolidMemoryLimit >> 20) + R"( MB of memory and a scene with nothing
to print are refused with the option that changes it.

Preview:
)" + SectionHelp(kPreview) +
         R"(
Other:
)" + SectionHelp(kOther) +
         R"(
On a terminal, progress goes to standard error; errors are one line each on
standard error, naming the file, and so are warnings ("warning: ended after
120 of 1231 atoms"), after which the scene is still written unless --strict.
With -j, inputs are converted side by side, each in a process of its own, and
every file's lines are said in the order of the inputs, as with -j 1.
ZELTO_THREADS=N in the environment sets the threads of one conversion
(ZELTO_THREADS=1: all on one; the files are the same byte for byte). Exit
status: 0 when every input was converted, 1 when one or more failed (the
others are still converted; a scene that shows no atom and no bond is not
written and fails), 2 for a command line that cannot be run.
)";
}

}  // namespace zelto::cli
