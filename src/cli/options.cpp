// Command-line parsing of zelto-convert.
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>

#include "app/settings.h"

namespace zelto::cli {
namespace {

// A whole decimal number with an optional sign, nothing else.
std::optional<int64_t> ParseWhole(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (first == last || end != last) return std::nullopt;
  // A number too long for 64 bits is still a number: it lies beyond every range.
  if (error == std::errc::result_out_of_range) return text[0] == '-' ? INT64_MIN : INT64_MAX;
  if (error != std::errc()) return std::nullopt;
  return value;
}

struct FormatEntry {
  const char* Name;
  const char* Title;
  int Filter;
  int Code;
};

// In the order of the Open dialog's type list.
constexpr FormatEntry kFormats[] = {
    {"pdb", "PDB", 1, 1},     {"alc", "Alchemy", 2, 3}, {"mol2", "MOL2", 3, 5},
    {"mdl", "MDL Mol", 4, 7}, {"xyz", "XYZ", 5, 2},     {"chm", "CHARMm card", 6, 4},
};

struct ExtensionEntry {
  const char* Extension;
  int Filter;
};

constexpr ExtensionEntry kExtensions[] = {
    {".pdb", 1}, {".ent", 1}, {".alc", 2}, {".mol2", 3}, {".ml2", 3}, {".syb", 3},
    {".mdl", 4}, {".sdf", 4}, {".xyz", 5}, {".chm", 6},  {".crd", 6}, {".cor", 6},
};

// Parses the arguments in order; each handler takes its option's value.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : args_(arguments) {}

  ParsedCommandLine Run();

 private:
  bool Fail(std::string message) {
    if (result_.Error.empty()) result_.Error = std::move(message);
    return false;
  }
  bool TakeValue(const std::string& option, std::optional<std::string>& inlineValue,
                 std::string& value);
  bool Percentage(const std::string& option, const std::string& value, int64_t lo, int64_t hi,
                  uint8_t& field);
  bool Option(const std::string& option, std::optional<std::string> inlineValue);
  bool Finish();

  const std::vector<std::string>& args_;
  size_t next_ = 0;
  ParsedCommandLine result_;
  ConvertOptions& options_ = result_.Options;
  std::optional<int64_t> cpkBond_;  // clamped once the CPK atom percentage is known
  bool help_ = false, version_ = false, ascOption_ = false;
};

bool Parser::TakeValue(const std::string& option, std::optional<std::string>& inlineValue,
                       std::string& value) {
  if (inlineValue) {
    value = *inlineValue;
    return true;
  }
  if (next_ >= args_.size()) return Fail(option + " needs a value");
  value = args_[next_++];
  return true;
}

bool Parser::Percentage(const std::string& option, const std::string& value, int64_t lo, int64_t hi,
                        uint8_t& field) {
  const std::optional<int64_t> number = ParseWhole(value);
  if (!number) return Fail(option + " needs a whole number of percent, not \"" + value + "\"");
  const int64_t clamped = ClampSetting(*number, lo, hi);
  if (clamped != *number)
    result_.Notes.push_back(option + " " + value + " is outside " + std::to_string(lo) + ".." +
                            std::to_string(hi) + ": using " + std::to_string(clamped));
  field = uint8_t(clamped);
  return true;
}

bool Parser::Option(const std::string& option, std::optional<std::string> inlineValue) {
  SceneOptions& scene = options_.Scene;
  // Options without a value.
  const std::map<std::string, std::function<void()>> flags = {
      {"--asc", [&] { ascOption_ = true; }},
      {"--cast-shadows", [&] { scene.AtomCastShadow = true; }},
      {"--no-cast-shadows", [&] { scene.AtomCastShadow = false; }},
      {"--receive-shadows", [&] { scene.AtomRecvShadow = true; }},
      {"--no-receive-shadows", [&] { scene.AtomRecvShadow = false; }},
      {"--hide-hydrogens", [&] { scene.HideHydrogens = true; }},
      {"--hide-unbonded", [&] { scene.HideUnbonded = true; }},
      {"--quiet", [&] { options_.Quiet = true; }},
      {"-q", [&] { options_.Quiet = true; }},
      {"--help", [&] { help_ = true; }},
      {"-h", [&] { help_ = true; }},
      {"--version", [&] { version_ = true; }},
  };
  if (auto flag = flags.find(option); flag != flags.end()) {
    if (inlineValue) return Fail(option + " takes no value");
    flag->second();
    return true;
  }

  std::string value;
  auto takes = [&](std::initializer_list<const char*> names) {
    return std::find(names.begin(), names.end(), option) != names.end();
  };
  if (!takes({"-o", "--output", "-d", "--directory", "--format", "--mode", "--atom-radius",
              "--bond-radius", "--cpk-atom-radius", "--cpk-bond-radius", "--bond-material",
              "--turn", "--sphere", "--cylinder", "--materials", "--preview", "--size"}))
    return Fail("unknown option " + option + " (see --help)");
  if (!TakeValue(option, inlineValue, value)) return false;
  if (value.empty()) return Fail(option + " needs a value");

  if (takes({"-o", "--output"})) {
    if (!options_.OutputFile.empty()) return Fail("-o is given twice");
    options_.OutputFile = value;
  } else if (takes({"-d", "--directory"})) {
    if (!options_.OutputDirectory.empty()) return Fail("-d is given twice");
    options_.OutputDirectory = value;
  } else if (option == "--format") {
    options_.FormatFilter = FilterOfFormatName(LowerCase(value));
    if (!options_.FormatFilter)
      return Fail("unknown --format \"" + value + "\" (pdb, alc, mol2, mdl, xyz or chm)");
  } else if (option == "--mode") {
    static const std::map<std::string, ModeChoice> modes = {
        {"sticks", ModeChoice::Sticks},
        {"spacefill", ModeChoice::Spacefill},
        {"ball-and-stick", ModeChoice::BallStick},
        {"cpk", ModeChoice::Cpk},
    };
    auto mode = modes.find(LowerCase(value));
    if (mode == modes.end())
      return Fail("unknown --mode \"" + value + "\" (sticks, spacefill, ball-and-stick or cpk)");
    options_.Mode = mode->second;
  } else if (option == "--atom-radius") {
    return Percentage(option, value, 30, 100, scene.AtomBallStick);
  } else if (option == "--bond-radius") {
    return Percentage(option, value, 10, 80, scene.BondBallStick);
  } else if (option == "--cpk-atom-radius") {
    return Percentage(option, value, 10, 60, scene.AtomBallStickWaal);
  } else if (option == "--cpk-bond-radius") {
    cpkBond_ = ParseWhole(value);
    if (!cpkBond_) return Fail(option + " needs a whole number of percent, not \"" + value + "\"");
  } else if (option == "--bond-material") {
    static const std::map<std::string, uint8_t> materials = {
        {"copper", BondCopper}, {"silver", BondSilver}, {"gold", BondGold}};
    auto material = materials.find(LowerCase(value));
    if (material == materials.end())
      return Fail("unknown --bond-material \"" + value + "\" (copper, silver or gold)");
    scene.RenderBondMat = material->second;
  } else if (option == "--turn") {
    const size_t comma = value.find(',');
    std::optional<int64_t> v, h;
    if (comma != std::string::npos) {
      v = ParseWhole(value.substr(0, comma));
      h = ParseWhole(value.substr(comma + 1));
    }
    if (!v || !h)
      return Fail("--turn needs two whole numbers of steps, V,H, not \"" + value + "\"");
    if (std::max(std::abs(*v), std::abs(*h)) > kMaxTurnSteps)
      return Fail("--turn takes at most " + std::to_string(kMaxTurnSteps) + " steps either way");
    options_.VerticalSteps = int(*v);
    options_.HorizontalSteps = int(*h);
  } else if (option == "--sphere") {
    options_.SphereTemplate = value;
  } else if (option == "--cylinder") {
    options_.CylinderTemplate = value;
  } else if (option == "--materials") {
    options_.MaterialsFile = value;
  } else if (option == "--preview") {
    options_.PreviewFile = value;
  } else if (option == "--size") {
    const size_t x = LowerCase(value).find('x');
    std::optional<int64_t> w, h;
    if (x != std::string::npos) {
      w = ParseWhole(value.substr(0, x));
      h = ParseWhole(value.substr(x + 1));
    }
    if (!w || !h) return Fail("--size needs WIDTHxHEIGHT in pixels, not \"" + value + "\"");
    if (*w < kMinPreviewSide || *h < kMinPreviewSide || *w > kMaxPreviewSide ||
        *h > kMaxPreviewSide)
      return Fail("--size takes " + std::to_string(kMinPreviewSide) + " to " +
                  std::to_string(kMaxPreviewSide) + " pixels a side");
    options_.PreviewWidth = int(*w);
    options_.PreviewHeight = int(*h);
  }
  return true;
}

bool Parser::Finish() {
  SceneOptions& scene = options_.Scene;
  // The CPK bond percentage's upper bound follows the CPK atom percentage, and
  // the default is held to it as well, as when the settings are read.
  const int64_t limit = BondBallStickWaalLimit(scene.AtomBallStickWaal);
  const int64_t bond = cpkBond_.value_or(scene.BondBallStickWaal);
  const int64_t clamped = ClampSetting(bond, 20, limit);
  if (clamped != bond)
    result_.Notes.push_back((cpkBond_ ? "--cpk-bond-radius " : "the default --cpk-bond-radius ") +
                            std::to_string(bond) + " is outside 20.." + std::to_string(limit) +
                            " for a CPK atom radius of " + std::to_string(scene.AtomBallStickWaal) +
                            ": using " + std::to_string(clamped));
  scene.BondBallStickWaal = uint8_t(clamped);

  if (options_.Inputs.empty()) return Fail("no input file");
  if (options_.OutputFile.empty() == options_.OutputDirectory.empty())
    return Fail(options_.OutputFile.empty() ? "give the output with -o FILE or -d DIRECTORY"
                                            : "give either -o or -d, not both");
  if (!options_.OutputFile.empty()) {
    if (options_.Inputs.size() > 1)
      return Fail("-o names one output, but " + std::to_string(options_.Inputs.size()) +
                  " inputs are given (use -d DIRECTORY)");
    const std::optional<OutputKind> kind = OutputKindOf(options_.OutputFile);
    if (!kind)
      return Fail("cannot tell the output format of \"" + options_.OutputFile +
                  "\": name it .3ds or .asc");
    if (ascOption_ && *kind != OutputKind::Asc)
      return Fail("--asc goes with -d; with -o the output's extension decides");
  }
  options_.AscInDirectory = ascOption_;
  if (!options_.PreviewFile.empty() && !LowerCase(options_.PreviewFile).ends_with(".png"))
    return Fail("--preview writes a PNG image: name it .png, not \"" + options_.PreviewFile + "\"");
  if (!options_.PreviewFile.empty() && options_.Inputs.size() > 1)
    return Fail("--preview draws one molecule, but " + std::to_string(options_.Inputs.size()) +
                " inputs are given");
  return true;
}

ParsedCommandLine Parser::Run() {
  bool optionsEnded = false;
  while (next_ < args_.size()) {
    const std::string& argument = args_[next_++];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options_.Inputs.push_back(argument);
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
    }
    if (!Option(option, inlineValue)) break;
  }
  if (result_.Error.empty()) {
    if (help_) {
      result_.What = ParsedCommandLine::Action::Help;
      return result_;
    }
    if (version_) {
      result_.What = ParsedCommandLine::Action::Version;
      return result_;
    }
    if (Finish()) {
      result_.What = ParsedCommandLine::Action::Convert;
      return result_;
    }
  }
  result_.What = ParsedCommandLine::Action::Error;
  return result_;
}

}  // namespace

std::string LowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  return Parser(arguments).Run();
}

std::optional<OutputKind> OutputKindOf(const std::string& path) {
  const std::string extension = LowerCase(std::filesystem::path(path).extension().string());
  if (extension == ".3ds") return OutputKind::ThreeDs;
  if (extension == ".asc") return OutputKind::Asc;
  return std::nullopt;
}

std::optional<int> FilterOfFormatName(const std::string& name) {
  for (const FormatEntry& format : kFormats)
    if (name == format.Name) return format.Filter;
  return std::nullopt;
}

std::optional<int> FilterOfExtension(const std::string& extension) {
  const std::string lower = LowerCase(extension);
  for (const ExtensionEntry& entry : kExtensions)
    if (lower == entry.Extension) return entry.Filter;
  return std::nullopt;
}

std::optional<int> FilterOfFormatCode(int code) {
  for (const FormatEntry& format : kFormats)
    if (code == format.Code) return format.Filter;
  return std::nullopt;
}

std::string FormatTitle(int filter) {
  for (const FormatEntry& format : kFormats)
    if (filter == format.Filter) return format.Title;
  return "unknown";
}

std::string UsageLine() {
  return "usage: zelto-convert [OPTIONS] INPUT... (-o OUTPUT | -d DIRECTORY)";
}

std::string HelpText() {
  return UsageLine() + R"(

Converts molecule files to 3-D scenes, one sphere per atom and one cylinder
per bond: a binary 3D Studio .3ds file or a 3D Studio ASCII .asc file. Each
input is converted on its own, as if the program had just started, so a file
gives the same bytes alone or in a batch. No settings file is read.

Inputs and outputs:
  -o, --output FILE       the output file; .3ds or .asc (any letter case)
                          decides the format. One input only.
  -d, --directory DIR     each input becomes DIR/<name>.3ds (created if missing)
      --asc               with -d: write DIR/<name>.asc instead
      --format NAME       read every input as pdb, alc, mol2, mdl, xyz or chm.
                          Otherwise the extension decides: .pdb .ent, .alc,
                          .mol2 .ml2 .syb, .mdl .sdf, .xyz, .chm .crd .cor;
                          a .mol file is recognised by its content (MDL,
                          Alchemy or MOL2).

Scene:
      --mode MODE         sticks, spacefill, ball-and-stick (the default, as
                          after Open in the window) or cpk (ball and stick with
                          van der Waals radii)
      --atom-radius P     ball-and-stick atom radius, percent of the standard
                          radius of 0.6 A (30..100, default 80)
      --bond-radius P     ball-and-stick bond radius, percent of the atom
                          radius (10..80, default 33)
      --cpk-atom-radius P cpk atom radius, percent of the element's van der
                          Waals radius (10..60, default 30)
      --cpk-bond-radius P cpk bond radius, percent of the standard bond radius
                          of 0.32 A (20..1.75 x the cpk atom radius, default 40)
                          Values outside a range are brought into it.
      --bond-material M   copper (default), silver or gold
      --no-cast-shadows   atoms cast no shadows (they do by default)
      --cast-shadows
      --receive-shadows   atoms receive shadows (they do not by default)
      --no-receive-shadows
      --hide-hydrogens    leave out hydrogen atoms and their bonds
      --hide-unbonded     leave out atoms without bonds
      --turn V,H          turn the molecule before a .3ds export by V steps of
                          the window's vertical scroll bar, then H steps of the
                          horizontal one; a step is 18 degrees, negative steps
                          turn the other way
      --sphere FILE.asc   the sphere template (default: the bundled
                          sphere-162.asc)
      --cylinder FILE.asc the cylinder template (default: the bundled
                          cylinder-16.asc)
      --materials FILE.3ds copy the first material and the viewport layout of
                          this .3ds file into every .3ds file written

The .asc export, as in the window, always writes ball and stick with fixed
radii (atoms 0.48 A, bonds 0.16 A) in the molecule's own orientation: --mode,
the radius percentages and --turn do not change it; the bond material and
the hidden atoms do.

Preview:
      --preview FILE.png  also draw the window's flat preview of the written
                          scene as a PNG image (one input only)
      --size WxH          its size in pixels (default 400x400, at most
                          4096x4096)

Other:
  -q, --quiet             no progress and no notes, only errors
  -h, --help              this text
      --version           the program's version

On a terminal, progress goes to standard error; errors are one line each on
standard error, naming the file. Exit status: 0 when every input was
converted, 1 when one or more failed (the others are still converted), 2 for
a command line that cannot be run.
)";
}

}  // namespace zelto::cli
