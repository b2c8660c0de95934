// Start-up, shut-down and the command handlers of the main window.
#include "app/application.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/dialogs.h"
#include "app/file_dialogs.h"
#include "app/files.h"
#include "app/output_formats.h"
#include "app/texts.h"
#include "base/build_tree.h"
#include "base/quoting.h"
#include "base/text.h"
#include "model/scan.h"
#include "model/selection.h"
#include "scene/describe.h"
#include "scene/material_chunks.h"
#include "scene/placement.h"
#include "scene/plot.h"
#include "view/loading.h"

namespace zelto {
namespace {

// An empty path stays empty, because ShowHelpIndex reads an empty HelpIndex as no help found. If
// the path cannot be resolved it is returned as given; the error_code overload reports that
// without throwing.
std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

bool IsDisplayMode(int mode) {
  return CommandOfDisplayMode(mode) != 0;
}

// The File menu items whose state follows the loaded templates.
bool FollowsTemplates(int command) {
  // OnInitMenu enables the other menu commands unconditionally and works these out one by one.
  // Every export command belongs here, even one that needs no templates, since it still depends on
  // there being atoms.
  return command == CmdLoadCylinder || command == CmdLoadSphere || ExportCommandOf(command);
}

// Whether a command's files are made of the loaded templates (a printed
// solid is computed and needs none).
bool NeedsTemplates(const ExportCommand& row) {
  // One format that needs templates is enough to make the whole command need them, because the
  // user picks the format only later, in the dialog.
  return std::any_of(row.Formats.begin(), row.Formats.end(),
                     [](const OutputFormat* format) { return format->Supports.Templates; });
}

// Passes the diagnostics of one command on to the platform and keeps their
// texts for the command's report.
class RecordingSink : public MessageSink {
 public:
  // Keeps a reference, so the platform must outlive the sink. Numbers and beeps are passed on but
  // not kept; only texts reach the report, and the handlers move them out once the work is done.
  explicit RecordingSink(Platform& platform) : platform_(platform) {}
  void DebugMessage(std::string_view text) override {
    Texts.emplace_back(text);
    platform_.DebugMessage(text);
  }
  void DebugNumber(int64_t number) override { platform_.DebugNumber(number); }
  void Beep() override { platform_.Beep(); }

  std::vector<std::string> Texts;

 private:
  Platform& platform_;
};

// Handlers send this when a file dialog is dismissed, so that the platform gets a result for the
// command even though nothing was done.
CommandReport Cancelled(int command) {
  CommandReport report;
  report.Command = command;
  report.Status = CommandStatus::Cancelled;
  return report;
}

// A real in scientific notation, 23 characters wide.
std::string Scientific(double value) {
  // 1.0 takes 20 characters in this format and is padded with three leading spaces to 23, which
  // keeps columns of the self-test aligned. The buffer leaves ample room for a sign and a
  // three-digit exponent.
  char text[64];
  std::snprintf(text, sizeof text, "%23.14E", value);
  return text;
}

// "model 1 of 20 is shown" for a file of several models or records; none
// for a file of one.
std::vector<std::string> PartShownNotes(const PartChoice& choice, const PartsFound& parts) {
  std::vector<std::string> notes;
  // Models and records are judged separately, so a file with several of both gets two notes. With
  // Model 2 and Models 20 the note reads "model 2 of 20 is shown".
  if (parts.Models > 1)
    notes.push_back("model " + std::to_string(choice.Model) + " of " +
                    std::to_string(parts.Models) + " is shown");
  if (parts.Records > 1)
    notes.push_back("record " + std::to_string(choice.Record) + " of " +
                    std::to_string(parts.Records) + " is shown");
  return notes;
}

}  // namespace

const std::vector<ExportCommand>& ExportCommands() {
  static const std::vector<ExportCommand> commands = {
      {CmdSaveAscFile,
       {&AscOutput()},
       "Save ASC file",
       "*.asc",
       &Settings::ExportDir,
       "Save &ASC file"},
      {CmdSave3dsFile,
       {&ThreeDsOutput()},
       "Save 3DS file",
       "*.3DS",
       &Settings::ExportDir3DS,
       "&Save 3DS file\tShift-F12"},
      {CmdSaveGltfFile,
       {&GlbOutput(), &GltfOutput()},
       "Save glTF file",
       "*.glb",
       &Settings::ExportDirGltf,
       "Save &glTF file..."},
      {CmdSaveObjFile,
       {&ObjOutput()},
       "Save OBJ file",
       "*.obj",
       &Settings::ExportDirObj,
       "Save O&BJ file..."},
      {CmdSaveForPrinting,
       {&StlOutput(), &ThreeMfOutput()},
       "Save for 3-D printing",
       "*.stl",
       &Settings::ExportDirPrint,
       "Save for &3-D printing..."},
  };
  return commands;
}

std::string ExportMenuLabel(const ExportCommand& row) {
  // A row's own label is used as it stands, with its mnemonic and shortcut. Otherwise the caption
  // gets an ellipsis unless it already ends in one: "Save ASC file" would become "Save ASC
  // file...".
  if (!row.MenuLabel.empty()) return std::string(row.MenuLabel);
  std::string label(row.Caption);
  if (!label.ends_with("...")) label += "...";
  return label;
}

// Returns null for a command that is not an export; RunCommand relies on this to tell exports from
// the rest.
const ExportCommand* ExportCommandOf(int command) {
  for (const ExportCommand& row : ExportCommands())
    if (row.Command == command) return &row;
  return nullptr;
}

const ExportCommand* ExportCommandFor(const OutputFormat& format) {
  for (const ExportCommand& row : ExportCommands())
    if (FilterOfFormat(row, format) > 0) return &row;
  return nullptr;
}

const OutputFormat* OutputRowWithoutCommand() {
  for (const OutputFormat& format : OutputFormats())
    if (!ExportCommandFor(format)) return &format;
  return nullptr;
}

// Counts from 1, so that 0 can mean the row does not offer the format. Formats are compared by
// address, not by content, so the caller must pass the same object the row points to.
int FilterOfFormat(const ExportCommand& row, const OutputFormat& format) {
  const auto found = std::find(row.Formats.begin(), row.Formats.end(), &format);
  return found == row.Formats.end() ? 0 : int(found - row.Formats.begin()) + 1;
}

// A format recognised from the path wins over the chosen filter, but only if this row offers it.
// Otherwise the filter is clamped into range: with two formats, 0 selects the first and 3 the
// second. The row must have at least one format, or the clamp has no valid range.
const OutputFormat& FormatOfChoice(const ExportCommand& row, const std::string& path, int filter) {
  if (const OutputFormat* named = OutputFormatOfPath(path); named && FilterOfFormat(row, *named))
    return *named;
  return *row.Formats[size_t(std::clamp(filter, 1, int(row.Formats.size())) - 1)];
}

std::string BundledDataFile(const std::string& executableDirectory, const std::string& name) {
  std::vector<std::string> candidates;
  if (!executableDirectory.empty()) {
#ifdef ZELTO_DATA_INSTALL_DIR
    candidates.push_back(executableDirectory + "/../" ZELTO_DATA_INSTALL_DIR "/" + name);
#endif
    candidates.push_back(executableDirectory + "/../share/zelto/" + name);
  }
  // A program of a build tree: the source tree keeps the help in docs/,
  // the templates in data/ (base/build_tree.h).
  if (const std::string source = BuildTreeValue(executableDirectory, "source"); !source.empty())
    candidates.push_back(source + (name.starts_with("help/") ? "/docs/" : "/data/") + name);
  for (const std::string& candidate : candidates)
    if (FileExists(candidate)) return std::filesystem::path(candidate).lexically_normal().string();
  return {};
}

AppPaths DefaultAppPaths(const std::string& executableDirectory) {
  AppPaths paths;
  paths.SettingsFile = DefaultSettingsPath();
  paths.HelpIndex = BundledDataFile(executableDirectory, "help/index.html");
  const std::string sphere =
      BundledDataFile(executableDirectory, std::string("templates/") + kBundledSphere);
  if (!sphere.empty()) paths.TemplateDir = std::filesystem::path(sphere).parent_path().string();
  return paths;
}

ZeltoApp::ZeltoApp(Platform& platform, const TrivexCalls& trivex, AppPaths paths)
    : platform(platform), trivex(trivex), paths(std::move(paths)) {
  // Reading the settings changes the current directory, so the settings file
  // is pinned down before anything else.
  this->paths.SettingsFile = Absolute(this->paths.SettingsFile);
  this->paths.HelpIndex = Absolute(this->paths.HelpIndex);
  this->paths.TemplateDir = Absolute(this->paths.TemplateDir);
}

ZeltoApp::~ZeltoApp() = default;

void ZeltoApp::CentreScrollBars() {
  platform.SetScrollPosition(ScrollBar::Horizontal, kScrollStart);
  platform.SetScrollPosition(ScrollBar::Vertical, kScrollStart);
}

bool ZeltoApp::StartUp() {
  LoadSettings(settings, paths.SettingsFile, paths.TemplateDir);
  CentreScrollBars();

  const uint32_t version = trivex.GETVERSIONNUMBER ? trivex.GETVERSIONNUMBER() : 0;
  if ((version >> 16) != (kTrivexVersion >> 16) ||
      (version & 0xFFFF) != (kTrivexVersion & 0xFFFF)) {
    platform.AlertMessage(VersionAlertText(version, kTrivexVersion), kVersionAlertCaption);
    platform.PostClose();
    return false;
  }

  // Saving a scene needs both templates: without the user's, the bundled
  // ones are loaded, as the converter uses them.
  if (!paths.TemplateDir.empty()) {
    const auto bundled = [&](std::string& path, const char* name) {
      const std::string file = paths.TemplateDir + "/" + name;
      if (path.empty() && FileExists(file)) path = file;
    };
    bundled(settings.CylinderPath, kBundledCylinder);
    bundled(settings.SpherePath, kBundledSphere);
  }

  platform.RunSplashBox();
  if (!settings.CylinderPath.empty()) platform.PostCommand(CmdLoadCylinder, kAutomaticMarker);
  if (!settings.SpherePath.empty()) platform.PostCommand(CmdLoadSphere, kAutomaticMarker);
  return true;
}

bool ZeltoApp::OnClose() {
  // The result is held until the templates are released, so a failed save does not skip the
  // release and is still reported to the caller.
  bool saved = SaveSettings(settings, paths.SettingsFile);
  if (templates.Sphere.Loaded) ReleaseTemplate(templates.Sphere);
  if (templates.Cylinder.Loaded) ReleaseTemplate(templates.Cylinder);
  return saved;
}

// A command that runs out of memory is abandoned, says so, and leaves the
// application in a state it can go on from: no half-read molecule or
// template, no output switched on. (An exception must not reach the
// window's event loop.)
void ZeltoApp::OnCommand(int command, int marker) {
  try {
    RunCommand(command, marker);
  } catch (const std::bad_alloc&) {
    RecoverFromNoMemory(command);
    platform.DebugMessage(kNoMemoryText);
  }
}

void ZeltoApp::RecoverFromNoMemory(int command) {
  SceneChanged();
  if (command == CmdOpenMolfile) {
    ResetModel(model);
    DisplayMode = DisplayNone;
  }
  if (command == CmdLoadSphere) ReleaseTemplate(templates.Sphere);
  if (command == CmdLoadCylinder) ReleaseTemplate(templates.Cylinder);
}

void ZeltoApp::RunCommand(int command, int marker) {
  if (const int mode = DisplayModeOfCommand(command); mode != DisplayNone) {
    SetDisplayMode(mode);
    return;
  }
  if (ExportCommandOf(command)) {
    SaveScene(command);
    return;
  }
  switch (command) {
    case CmdOpenMolfile:
      OpenMolfile();
      break;
    case CmdLoadCylinder:
      LoadTemplateCommand(TemplateShape::Cylinder, marker);
      break;
    case CmdLoadSphere:
      LoadTemplateCommand(TemplateShape::Sphere, marker);
      break;
    case CmdLoadMaterialData:
      LoadMaterialData();
      break;
    case CmdPlotDump:
      PlotDump();
      break;
    case CmdNothing:
      break;
    case CmdVectorSelfTest:
      VectorSelfTest();
      break;
    case CmdBallStickRadii:
      EditRadii(false);
      break;
    case CmdCpkRadii:
      EditRadii(true);
      break;
    case CmdRenderingOptions:
      EditRenderingOptions();
      break;
    case CmdDisplayOptions:
      EditDisplayOptions();
      break;
    case CmdDepthSortedPreview:
      ToggleDepthSortedPreview();
      break;
    case CmdAbout:
      platform.RunAboutBox();
      break;
    case CmdHelpIndex:
      ShowHelpIndex();
      break;
    case CmdChoosePart:
      ChoosePart();
      break;
    case CmdResetView:
      ResetViewCommand();
      break;
    case CmdThreeDView:
      settings.ThreeDView = !settings.ThreeDView;
      platform.InvalidateAll();
      break;
    case CmdExit:
      platform.PostClose();
      break;
    case CmdSelectAtoms:
      SelectAtoms();
      break;
    case CmdShowAllAtoms:
      ShowAllAtoms();
      break;
    case CmdHideWater:
      ToggleHideWater();
      break;
    default:
      if (const std::optional<ColourScheme> scheme = ColourSchemeOfCommand(command)) {
        SetColourScheme(*scheme);
        break;
      }
      if (command >= CmdRecentFile1 && command < CmdRecentFile1 + int(kRecentFileCount))
        OpenRecentFile(size_t(command - CmdRecentFile1));
      break;
  }
}

void ZeltoApp::OnInitMenu() {
  if (IsDisplayMode(DisplayMode))
    for (const DisplayModeCommand& row : DisplayModeCommands())
      platform.SetMenuItemChecked(row.Command, row.Mode == DisplayMode);
  for (int command : MenuCommands())
    if (!FollowsTemplates(command)) platform.SetMenuItemEnabled(command, true);

  for (const ExportCommand& row : ExportCommands())
    platform.SetMenuItemEnabled(
        row.Command, model.AtomCount > 0 && (templates.BothLoaded() || !NeedsTemplates(row)));
  // A loaded template is replaced by opening the menu with Shift held.
  const bool shift = platform.ShiftHeld();
  platform.SetMenuItemEnabled(CmdLoadSphere, !templates.Sphere.Loaded || shift);
  platform.SetMenuItemEnabled(CmdLoadCylinder, !templates.Cylinder.Loaded || shift);
  platform.SetMenuItemEnabled(CmdRecentFiles, !settings.RecentFiles.empty());
  platform.SetMenuItemEnabled(CmdChoosePart,
                              model.CurrentMolecule && !MoleculeFile.empty() &&
                                  (model.Parts.Models > 1 || model.Parts.Records > 1));
  platform.SetMenuItemChecked(CmdDepthSortedPreview, settings.DepthSortedPreview);
  platform.SetMenuItemChecked(CmdThreeDView, settings.ThreeDView);
  for (const ColourSchemeRow& row : ColourSchemeRows())
    platform.SetMenuItemChecked(CommandOfColourScheme(row.Scheme),
                                row.Scheme == settings.Colour.Scheme);
  platform.SetMenuItemChecked(CmdHideWater, settings.HideWater);
  platform.SetMenuItemEnabled(CmdShowAllAtoms, !settings.Selection.empty());
}

void ZeltoApp::OnPaint(Canvas& canvas) {
  if (!ShowModel || ClientWidth < 10 || ClientHeight < 10) return;
  session.Paint(CurrentStyle(), canvas,
                settings.DepthSortedPreview ? PreviewStyle::DepthSorted : PreviewStyle::Flat);
}

void ZeltoApp::OnSize(int width, int height) {
  ClientWidth = std::clamp(width, 0, 65535);
  ClientHeight = std::clamp(height, 0, 65535);
  session.Resize(platform, ClientWidth, ClientHeight);
}

void ZeltoApp::OnScroll(ScrollBar bar, ScrollCode code, double thumb) {
  session.Turn(platform, bar, code, thumb);
}

void ZeltoApp::Turn(const std::vector<ScrollStep>& steps) {
  // Keys, the wheel and dragging are all turned into scroll steps and go through OnScroll, so they
  // turn the model exactly as the scroll bars do. The position is asked for anew at each step,
  // since the step before may have moved the bar.
  for (const ScrollStep& step : steps)
    OnScroll(step.Bar, step.Code, platform.ScrollPosition(step.Bar));
}

void ZeltoApp::OnTurnKey(TurnKey key, bool shift) {
  Turn({StepOfKey(key, shift)});
}

void ZeltoApp::OnWheel(int angle, int x, int y) {
  if (!model.CurrentMolecule || angle == 0) return;
  ZoomView(view, WheelZoom(angle), x, y);
  platform.InvalidateAll();
}

void ZeltoApp::OnDragStart(int x, int y, DragKind kind) {
  StartDrag(gestures, x, y, kind);
}

void ZeltoApp::OnDragMove(int x, int y) {
  const std::optional<DragKind> kind = gestures.Dragging;
  const DragMove move = MoveDrag(gestures, x, y);
  if (!kind || (move.Dx == 0 && move.Dy == 0)) return;
  if (*kind == DragKind::Pan) {
    PanView(view, move.Dx, move.Dy);
    platform.InvalidateAll();
    return;
  }
  const DragTurn turn = TurnOfDrag(move);
  TurnBy(view, model, platform, ScrollBar::Horizontal, turn.Horizontal);
  TurnBy(view, model, platform, ScrollBar::Vertical, turn.Vertical);
}

void ZeltoApp::OnDragEnd() {
  EndDrag(gestures);
}

const Atom* ZeltoApp::AtomAt(int x, int y) {
  if (!model.CurrentMolecule || !ShowModel) return nullptr;
  const ViewSphere* sphere = PickSphere(Instances(), view, x, y);
  return sphere ? &model.CurrentMolecule->AtomList[sphere->Atom] : nullptr;
}

void ZeltoApp::OnDoubleClick(int x, int y) {
  const Atom* atom = AtomAt(x, y);
  if (!atom) return;
  CentreViewOn(view, atom->X, atom->Y, atom->Z);
  UpdateView(view);
  platform.ShowPointed(AtomDescription(model, types, *atom));
  platform.InvalidateAll();
}

void ZeltoApp::OnPointAt(int x, int y) {
  const Atom* atom = AtomAt(x, y);
  platform.ShowPointed(atom ? AtomDescription(model, types, *atom) : std::string());
}

void ZeltoApp::ResetViewCommand() {
  CentreScrollBars();
  view.VerticalTurn = view.HorizontalTurn = 0;
  ResetView(view);
  ResetCamera(view);
  view.ChangeFlags |= VerticalTurnChanged | HorizontalTurnChanged;
  UpdateView(view);
  FillWindow();
  RefreshView(view, model, platform);
}

void ZeltoApp::FillWindow() {
  if (!FillsWindow || !model.CurrentMolecule) return;
  view.Zoom = FillingZoom(Instances(), view);
  UpdateView(view);
}

void ZeltoApp::SceneChanged() {
  instancesStale_ = true;
  ++generation_;
}

const ViewInstances& ZeltoApp::Instances() {
  if (instancesStale_) {
    instances_ = ViewInstancesOf(Describe(model, types, CurrentStyle()));
    instancesStale_ = false;
  }
  return instances_;
}

void ZeltoApp::OpenMolfile() {
  const int lastFilter = FilterOfFormatCode(settings.ImportFormatCode);
  FileName = MoleculePattern(lastFilter);
  ChangeDirectory(settings.ImportDir);
  const int filter = OpenFormatDialog(platform, MoleculeFilters(), FileName, lastFilter);
  if (filter < 0) {
    platform.CommandResult(Cancelled(CmdOpenMolfile));
    return;
  }
  settings.ImportFormatCode =
      filter == AllFilesFilter() ? kAllFilesCode : FormatCodeOfFilter(filter);
  settings.ImportDir = CurrentDirectory();
  ForgetChosenPart();
  if (filter == AllFilesFilter())
    OpenFileOfAnyType(FileName);
  else
    LoadMoleculeFile(FileName, FormatCodeOfFilter(filter));
}

void ZeltoApp::OpenDroppedFile(const std::string& path) {
  // As a command, running out of memory is told and leaves no half-read
  // molecule.
  try {
    ForgetChosenPart();
    OpenFileOfAnyType(path);
  } catch (const std::bad_alloc&) {
    RecoverFromNoMemory(CmdOpenMolfile);
    platform.DebugMessage(kNoMemoryText);
  }
}

void ZeltoApp::OpenFileOfAnyType(const std::string& path) {
  std::string why;
  if (const InputFormat* format = InputFormatOfFile(path, why)) {
    LoadMoleculeFile(path, format->Code, format->Title);
    return;
  }
  // Nothing was read: the molecule shown stays.
  const std::string text = "The type of " + BareName(FileTitle(path)) + " cannot be told: " + why +
                           ".\nChoose its type in the Open dialog's list of types.";
  platform.ShowMessageBox(kOpenCaption, text);
  CommandReport report;
  report.Command = CmdOpenMolfile;
  report.Status = CommandStatus::Failed;
  report.Path = path;
  report.Message = text;
  platform.CommandResult(report);
}

void ZeltoApp::LoadMoleculeFile(const std::string& path, int code, std::string_view readAs) {
  FileName = path;
  SceneChanged();
  // The turn starts again from none, and the bars with it: the next step
  // turns by one step.
  CentreScrollBars();
  MoleculeFile.clear();
  RecordingSink messages(platform);
  const LoadReport loaded = session.Open(FileName, code, messages);
  if (loaded.Ok()) {
    fillPending_ = true;
    RememberRecentFile(settings, RecentFile{FileName, code});
    MoleculeFile = FileName;
    MoleculeFormat = code;
    MoleculeReadAs = readAs;
  } else {
    platform.DebugMessage(kLoadFailedText);
    platform.DebugNumber(input.LastIoError);
  }
  DisplayMode = DisplayNone;
  ShowModel = true;
  if (loaded.Ok()) ShowLoadWarnings(loaded);

  CommandReport report;
  report.Command = CmdOpenMolfile;
  report.Status = loaded.Ok() ? CommandStatus::Done : CommandStatus::Failed;
  report.Path = FileName;
  report.IoError = input.LastIoError;
  report.Atoms = loaded.Atoms;
  report.Bonds = loaded.Bonds;
  report.BondsPerceived = loaded.BondsPerceived;
  report.Diagnostics = std::move(messages.Texts);
  report.Warnings = loaded.Warnings;
  if (loaded.Ok() && model.CurrentMolecule) {
    report.Notes = PartShownNotes(model.Choice, model.Parts);
    // A remembered selection that takes no atom of this molecule would
    // show nothing: it is let go, and said so.
    const AtomFilter filter = FilterAtoms(model, types, settings.Selection, settings.HideWater);
    if (!filter.Ok() && !settings.Selection.empty()) {
      report.Notes.push_back(SelectionMatchesNothingText(settings.Selection) +
                             " of this molecule: every atom is shown");
      settings.Selection.clear();
    }
    if (const std::string shown = ShownAtomsText(); !shown.empty()) report.Notes.push_back(shown);
  }
  report.ReadAs = readAs;
  if (!loaded.Ok()) report.Message = std::string(kLoadFailedText);
  platform.CommandResult(report);
  platform.PostCommand(CmdBallStick, kUserMarker);
}

// What the readers doubted is told in one box per load, a line per warning
// ("1ubq.pdb: line 5 is cut short; its atom is left out"), so a cut-short
// download is never taken for the whole file.
void ZeltoApp::ShowLoadWarnings(const LoadReport& loaded) {
  if (loaded.Warnings.empty()) return;
  const std::string name = std::filesystem::path(loaded.Path).filename().string();
  std::string text;
  for (const std::string& warning : loaded.Warnings) {
    if (!text.empty()) text += "\n";
    text += BareName(name) + ": " + warning;
  }
  platform.ShowMessageBox(kLoadWarningsCaption, text);
}

void ZeltoApp::OpenRecentFile(size_t index) {
  if (index >= settings.RecentFiles.size()) return;
  const RecentFile file = settings.RecentFiles[index];
  if (!FileExists(file.Path)) {
    ForgetRecentFile(settings, file.Path);
    CommandReport report;
    report.Command = CmdOpenMolfile;
    report.Status = CommandStatus::Failed;
    report.Path = file.Path;
    report.Message = "The file " + BareName(file.Path) + " no longer exists.";
    platform.ShowMessageBox("Open Recent", report.Message);
    platform.CommandResult(report);
    return;
  }
  ForgetChosenPart();
  LoadMoleculeFile(file.Path, file.Format);
}

void ZeltoApp::ForgetChosenPart() {
  if (!PartPicked) return;
  model.Choice = PartChoice{};
  PartPicked = false;
}

void ZeltoApp::ChoosePart() {
  if (!model.CurrentMolecule || MoleculeFile.empty()) return;
  PartDialogState state;
  state.Records = model.Parts.Records > 1;
  state.Count = state.Records ? model.Parts.Records : model.Parts.Models;
  state.Chosen = state.Records ? model.Choice.Record : model.Choice.Model;
  if (state.Count < 2 || !platform.RunPartDialog(state)) {
    platform.CommandResult(Cancelled(CmdOpenMolfile));
    return;
  }
  const int chosen = std::clamp(state.Chosen, 1, state.Count);
  (state.Records ? model.Choice.Record : model.Choice.Model) = chosen;
  model.Choice.Chosen = true;
  PartPicked = true;
  // The path is copied: the load replaces the molecule and its name.
  const std::string path = MoleculeFile;
  LoadMoleculeFile(path, MoleculeFormat, MoleculeReadAs);
}

void ZeltoApp::ToggleDepthSortedPreview() {
  settings.DepthSortedPreview = !settings.DepthSortedPreview;
  // OnPaint reads the setting at each paint, so a repaint is all that is needed; the view itself
  // has not changed.
  platform.InvalidateAll();
}

void ZeltoApp::LoadTemplateCommand(TemplateShape shape, int marker) {
  const bool sphere = shape == TemplateShape::Sphere;
  TemplateStore& store = sphere ? templates.Sphere : templates.Cylinder;
  std::string& remembered = sphere ? settings.SpherePath : settings.CylinderPath;

  // The old template is gone from here on, whatever follows.
  ReleaseTemplate(store);
  if (!remembered.empty() && !FileExists(remembered)) remembered.clear();
  if (remembered.empty() || marker != kAutomaticMarker) {
    FileName = "*.asc";
    ChangeDirectory(settings.ImportDirMeshes);
    const char* title = sphere ? "Load Sphere Template" : "Load Cylinder Template";
    if (!OpenFileDialog(platform, AscFilters(), FileName, title)) {
      platform.CommandResult(Cancelled(sphere ? CmdLoadSphere : CmdLoadCylinder));
      return;
    }
    settings.ImportDirMeshes = CurrentDirectory();
    remembered = FileName;
  }
  RecordingSink messages(platform);
  const TemplateLoadResult loaded = LoadTemplate(store, shape, remembered, messages);
  CommandReport report;
  report.Command = sphere ? CmdLoadSphere : CmdLoadCylinder;
  report.Status = loaded.Ok() ? CommandStatus::Done : CommandStatus::Failed;
  report.Path = remembered;
  report.Stage = loaded.Stage;
  report.IoError = loaded.IoResult;
  report.Message = loaded.Problem;
  if (loaded.Ok()) {
    report.Vertices = store.Vertices.Count();
    report.Faces = store.Faces.Count();
  }
  report.Diagnostics = std::move(messages.Texts);
  platform.CommandResult(report);
}

void ZeltoApp::LoadMaterialData() {
  FileName = "*.3ds";
  ChangeDirectory(settings.ImportDirMaterial);
  if (!OpenFileDialog(platform, ThreeDsFilters(), FileName, kMaterialCaption)) {
    platform.CommandResult(Cancelled(CmdLoadMaterialData));
    return;
  }
  settings.ImportDirMaterial = CurrentDirectory();

  const MaterialLoad loaded = session.LoadMaterials(trivex, FileName);
  // The library's own count and failure word are diagnostics, shown only
  // when asked for; the status line says in words what was copied, and a
  // failure has its box.
  if (settings.DiagnosticBoxes) {
    if (!loaded.Ok)
      platform.DebugMessage(kMaterialFailedText);
    else
      platform.DebugNumber(loaded.Count);
  } else if (!loaded.Ok) {
    platform.ShowMessageBox(kMaterialCaption, "No material data could be read from " +
                                                  FileTitle(FileName) + ".\nFile: " + FileName);
  }

  CommandReport report;
  report.Command = CmdLoadMaterialData;
  report.Status = loaded.Ok ? CommandStatus::Done : CommandStatus::Failed;
  report.Path = FileName;
  report.Materials = loaded.Count;
  if (report.Materials > 0) {
    report.MaterialEntry = loaded.Found.Material;
    report.ViewportLayout = loaded.Found.Viewport;
  }
  if (!loaded.Ok) report.Message = std::string(kMaterialFailedText);
  platform.CommandResult(report);
}

void ZeltoApp::SaveAscFile() {
  SaveScene(CmdSaveAscFile);
}

void ZeltoApp::Save3dsFile() {
  SaveScene(CmdSave3dsFile);
}

void ZeltoApp::SaveScene(int command) {
  const ExportCommand& row = *ExportCommandOf(command);
  if (NeedsTemplates(row) && !templates.BothLoaded()) {
    platform.Beep();
    return;
  }
  FileName = SuggestedName(row);
  std::string& directory = settings.*row.Directory;
  ChangeDirectory(directory);
  std::vector<FileFilter> filters;
  for (const OutputFormat* format : row.Formats)
    for (FileFilter& filter : OutputFilters(*format)) filters.push_back(std::move(filter));
  const std::string_view extension = row.Formats.front()->Extensions.front();
  const int filter =
      SaveFormatDialog(platform, filters, extension.substr(1), FileName, row.Caption);
  if (filter < 0) {
    platform.CommandResult(Cancelled(command));
    return;
  }
  directory = CurrentDirectory();
  const OutputFormat& format = FormatOfChoice(row, FileName, filter);
  // A printed solid is sized in its own dialog, whose fields its messages
  // name.
  if (!NeedsTemplates(row) && AskForPrintOptions) {
    PrintDialogState print = SetUpPrintDialog(settings.Scene.Print);
    if (!platform.RunPrintDialog(print)) {
      platform.CommandResult(Cancelled(command));
      return;
    }
    ApplyPrintDialog(print, settings.Scene.Print);
    settings.Scene.Print.Names = PrintDialogNames();
  }

  ShowModel = false;
  platform.SetWaitCursor(true);
  RecordingSink messages(platform);
  const SceneSave save =
      session.Write(format, FileName, CurrentStyle(), settings.Scene, trivex, messages);
  platform.SetWaitCursor(false);
  ShowModel = true;
  CommandReport report = ReportExport(row.Caption, FileName, save.Result);
  report.Command = command;
  report.Diagnostics = std::move(messages.Texts);
  // What the scene shows; a printed solid says its size and triangles in
  // its figures instead.
  report.Atoms = format.Supports.Templates ? int32_t(save.Shown.Atoms) : model.AtomCount;
  report.Bonds = format.Supports.Templates ? save.Shown.Bonds : model.BondCount;
  if (report.Ok()) {
    report.Notes.insert(report.Notes.end(), save.Notes.begin(), save.Notes.end());
    report.Bytes = FileSize(FileName);
    report.Files = save.Files;
  }
  platform.CommandResult(report);
}

std::string ZeltoApp::SuggestedName(const ExportCommand& row) const {
  const std::string_view extension = row.Formats.front()->Extensions.front();
  if (MoleculeFile.empty()) return std::string(row.InitialPattern);
  std::filesystem::path name = std::filesystem::path(MoleculeFile).filename();
  if (EqualIgnoringCase(name.extension().string(), ".gz")) name = name.stem();
  if (name.has_extension()) name = name.stem();
  return name.string() + std::string(extension);
}

CommandReport ZeltoApp::ReportExport(std::string_view caption, const std::string& path,
                                     const ExportResult& result) {
  CommandReport report;
  report.Path = path;
  report.Status = result.Ok() ? CommandStatus::Done : CommandStatus::Failed;
  // A file written in place rather than replaced is said, as a diagnostic.
  if (result.Ok() && !result.Note.empty()) {
    platform.DebugMessage(result.Note);
    report.Warnings.push_back(result.Note);
  }
  if (result.Ok()) {
    report.Figures = result.Figures;
    report.Notes = result.Changes;
    return report;
  }
  // Without a molecule there is nothing to write, and no box says so.
  report.Message = WriteFailureText(path, result);
  if (result.Status != ExportStatus::NoMolecule) platform.ShowMessageBox(caption, report.Message);
  return report;
}

Style ZeltoApp::CurrentStyle() const {
  Style style = session.StyleOf(static_cast<zelto::DisplayMode>(DisplayMode), settings.Scene);
  style.Colour = settings.Colour;
  style.Selection = settings.Selection;
  style.HideWater = settings.HideWater;
  return style;
}

void ZeltoApp::SetDisplayMode(int mode) {
  // Set before the refresh, which may describe the scene again.
  DisplayMode = uint8_t(mode);
  SceneChanged();
  if (fillPending_) {
    // The fit waits for the first mode: the radii are part of the reach.
    UpdateView(view);
    FillWindow();
    fillPending_ = false;
  }
  session.Restyle(platform);
}

void ZeltoApp::EditRadii(bool cpk) {
  // The dialog edits a separate state, which is copied into the settings only when it is accepted;
  // cancelling changes nothing.
  RadiusDialogState state = SetUpRadiusDialog(settings.Scene, cpk);
  if (!platform.RunRadiusDialog(state)) return;
  ApplyRadiusDialog(state, settings.Scene);
  if (!cpk) {
    // New radii reach the atoms only when a display mode is applied again, so the mode's own
    // command is posted. A picture in another mode stays as it is.
    if (DisplayMode == DisplayBallStick) platform.PostCommand(CmdBallStick, kUserMarker);
    return;
  }
  if (DisplayMode == DisplayBallStickCpk) platform.PostCommand(CmdBallStickCpk, kUserMarker);
  if (IsDisplayMode(DisplayMode))
    platform.PostCommand(CommandOfDisplayMode(DisplayMode), kUserMarker);
}

void ZeltoApp::EditRenderingOptions() {
  RenderingDialogState state = SetUpRenderingDialog(settings.Scene);
  if (!platform.RunRenderingDialog(state)) return;
  ApplyRenderingDialog(state, settings.Scene);
  SceneChanged();
  session.Restyle(platform);  // the preview draws bonds by their atoms or grey
}

void ZeltoApp::EditDisplayOptions() {
  DisplayDialogState state = SetUpDisplayDialog(settings.Scene);
  if (platform.RunDisplayDialog(state)) ApplyDisplayDialog(state, settings.Scene);
  SceneChanged();
  session.Restyle(platform);
}

std::string ZeltoApp::ShownAtomsText() const {
  if (!model.CurrentMolecule) return {};
  const AtomFilter filter = FilterAtoms(model, types, settings.Selection, settings.HideWater);
  if (!filter.Ok() || filter.Shown.empty()) return {};
  return std::to_string(CountSelected(filter.Shown)) + " of " + std::to_string(model.AtomCount) +
         " atoms shown";
}

void ZeltoApp::SetColourScheme(ColourScheme scheme) {
  const int command = CommandOfColourScheme(scheme);
  ColourChoice choice = settings.Colour;
  if (scheme == ColourScheme::Uniform) {
    const std::optional<Rgb> colour = platform.RunColourDialog(choice.Uniform, "Uniform Colour");
    if (!colour) {
      platform.CommandResult(Cancelled(command));
      return;
    }
    choice.Uniform = *colour;
  }
  choice.Scheme = scheme;
  settings.Colour = choice;
  SceneChanged();
  session.Restyle(platform);
  CommandReport report;
  report.Command = command;
  report.Figures = "Colour scheme: " + std::string(RowOfScheme(scheme).Name);
  if (scheme == ColourScheme::Uniform) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", choice.Uniform.R, choice.Uniform.G,
                  choice.Uniform.B);
    report.Figures.append(" ").append(hex);
  }
  if (model.CurrentMolecule) report.Notes = ColourAtoms(model, types, choice).Notes;
  platform.CommandResult(report);
}

// The status line after a change of the atoms shown.
void ZeltoApp::ReportShownAtoms(int command) {
  CommandReport report;
  report.Command = command;
  const std::string shown = ShownAtomsText();
  if (!model.CurrentMolecule)
    report.Figures = settings.Selection.empty() ? "Every atom will be shown"
                                                : "Selection \"" + settings.Selection + "\"";
  else if (shown.empty())
    report.Figures = "All " + std::to_string(model.AtomCount) + " atoms shown";
  else
    report.Figures = (settings.Selection.empty() ? std::string("Water hidden")
                                                 : "Selection \"" + settings.Selection + "\"") +
                     ": " + shown;
  platform.CommandResult(report);
}

void ZeltoApp::SelectAtoms() {
  SelectionDialogState state = SetUpSelectionDialog(settings.Selection, settings.RecentSelections);
  state.Check = [this](SelectionDialogState& s) {
    return CheckSelection(s, model, types, settings.HideWater);
  };
  if (!platform.RunSelectionDialog(state)) {
    platform.CommandResult(Cancelled(CmdSelectAtoms));
    return;
  }
  settings.Selection = std::string(Trim(state.Text));
  RememberSelection(settings, settings.Selection);
  SceneChanged();
  session.Restyle(platform);
  ReportShownAtoms(CmdSelectAtoms);
}

void ZeltoApp::ShowAllAtoms() {
  settings.Selection.clear();
  SceneChanged();
  session.Restyle(platform);
  ReportShownAtoms(CmdShowAllAtoms);
}

void ZeltoApp::ToggleHideWater() {
  // Hiding water must leave an atom to show.
  if (!settings.HideWater && model.CurrentMolecule) {
    const AtomFilter filter = FilterAtoms(model, types, settings.Selection, true);
    if (!filter.Ok()) {
      std::string text = filter.Error;
      text[0] = UpperCase(text[0]);
      platform.ShowMessageBox("Hide Water", text + ".");
      return;
    }
  }
  settings.HideWater = !settings.HideWater;
  SceneChanged();
  session.Restyle(platform);
  ReportShownAtoms(CmdHideWater);
}

void ZeltoApp::ShowHelpIndex() {
  // Checked again on each request, since the pages may have been removed after the path was found
  // at start-up.
  if (paths.HelpIndex.empty() || !FileExists(paths.HelpIndex)) {
    platform.ShowMessageBox("Help", "The help pages are not installed: index.html was not found.");
    return;
  }
  platform.OpenHelp(paths.HelpIndex);
}

void ZeltoApp::PlotDump() {
  // Written without asking, into whatever directory is current, which the file dialogs change. The
  // report is dropped, so the user hears only of a failure, through the box.
  std::string path = CurrentDirectory() + "/" + kPlotFileName;
  ExportResult result = PlotCylinderTemplate(templates.Cylinder, path);
  ReportExport("Plot dump", path, result);
}

void ZeltoApp::VectorSelfTest() {
  // Made on the first run and then kept. Each run rotates the same vertex further, so only the
  // first starts from (1, 0, 0). Vertex numbers count from 1.
  if (SelfTestVertices.IsNull()) {
    SelfTestVertices = NewVertexList(1);
    SetVertex(SelfTestVertices, 1, 1.0f, 0.0f, 0.0f);
  }
  const Vec3d direction{0.0, 1.0, 1.0};
  // Reads the vertex from the list at each call, so the same lambda prints it before and after the
  // rotation.
  auto writeVertex = [&] {
    float x = 0, y = 0, z = 0;
    GetVertex(SelfTestVertices, 1, x, y, z);
    platform.ConsoleLine("x:" + Scientific(x));
    platform.ConsoleLine("y:" + Scientific(y));
    platform.ConsoleLine("z:" + Scientific(z));
  };
  writeVertex();
  // Computed here only to be printed; RotateVertices is given the direction and not this matrix.
  const Matrix3f rotation = DirectionRotation(direction);
  for (const auto& row : rotation) {
    // Appended piece by piece: g++ 12 misreads "(" + string as an
    // overlapping copy (-Wrestrict).
    std::string line = "(";
    line.append(Scientific(row[0])).append(",").append(Scientific(row[1]));
    line.append(",").append(Scientific(row[2])).append(")");
    platform.ConsoleLine(line);
  }
  RotateVertices(SelfTestVertices, direction);
  platform.ConsoleLine("----");
  writeVertex();
}

}  // namespace zelto
