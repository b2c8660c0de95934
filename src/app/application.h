// The application: one of each piece of program state, the main window's
// start-up and shut-down, and its handlers of commands, menu opening, paint,
// size and scroll messages.
//
// Everything the user sees or does goes through the Platform; the desktop
// forwards its window events to the On... handlers, the tests drive them
// through a scripted platform. The molecule's own steps (open, style, turn,
// write, paint) are the session's (session.h), which the converter runs
// without a window. Commands a handler posts run after it has returned, in
// posting order.
#pragma once

#include <cstdint>
#include <string>

#include "app/menu.h"
#include "app/output_formats.h"
#include "app/platform.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/turning.h"
#include "base/export_result.h"
#include "model/elements.h"
#include "model/load_report.h"
#include "model/model.h"
#include "model/scan.h"
#include "scene/describe.h"
#include "scene/export_request.h"
#include "scene/preview.h"
#include "scene/style.h"
#include "scene/templates.h"
#include "scene/trivex_calls.h"
#include "scene/view_instances.h"
#include "view/view.h"

namespace zelto {

struct AppPaths {
  std::string SettingsFile;  // zelto.ini; made absolute when the app is created
  std::string HelpIndex;     // the HTML help's index page; empty when not installed
  // The folder of the bundled templates; empty: none (nothing is loaded
  // without the user).
  std::string TemplateDir = {};
};

// The bundled templates loaded when the user has chosen none.
constexpr const char* kBundledSphere = "sphere-162.asc";
constexpr const char* kBundledCylinder = "cylinder-16.asc";

// The installed data file `name` ("templates/sphere-162.asc") for a program
// in `executableDirectory` (../share/zelto/), else the source tree's when
// run from the build tree; empty when neither has it.
std::string BundledDataFile(const std::string& executableDirectory, const std::string& name);

// The paths a program in `executableDirectory` uses: the settings file of
// DefaultSettingsPath, the installed help (../share/zelto/help) and
// templates, or the source tree's when run from the build tree.
AppPaths DefaultAppPaths(const std::string& executableDirectory);

// The window's export commands, one row each: the output rows it writes
// (the save dialog's types, in order; the first is the default), the box
// caption, the name the save dialog starts with, the remembered directory
// and the File menu's item. The File menu lists the rows in this order; the
// converter finds its writer's command here.
struct ExportCommand {
  int Command;
  std::vector<const OutputFormat*> Formats;
  std::string_view Caption;
  std::string_view InitialPattern;
  std::string Settings::*Directory;
  // With its mnemonic and shortcut ("&Save 3DS file\tShift-F12"); empty:
  // the caption and "...", as an item that opens a dialog.
  std::string_view MenuLabel = {};
};
// The File menu's label of an export row.
std::string ExportMenuLabel(const ExportCommand& row);
const std::vector<ExportCommand>& ExportCommands();
// The row of a command, or of an output format; null when none has it.
const ExportCommand* ExportCommandOf(int command);
const ExportCommand* ExportCommandFor(const OutputFormat& format);
// The first output row that no export command writes, or null: the
// converter checks at start that the window saves every row it writes.
const OutputFormat* OutputRowWithoutCommand();
// The save dialog's type (1 to n) of one of the command's formats.
int FilterOfFormat(const ExportCommand& row, const OutputFormat& format);
// The format a save writes: the one the chosen name's extension names, else
// the type left selected in the dialog.
const OutputFormat& FormatOfChoice(const ExportCommand& row, const std::string& path, int filter);

// The version Trivex must report: 1.2 (1.1 and its twelve exports lack the
// material definitions).
constexpr uint32_t kTrivexVersion = 0x00010002;

class ZeltoApp {
 public:
  ZeltoApp(Platform& platform, const TrivexCalls& trivex, AppPaths paths);
  ~ZeltoApp();
  ZeltoApp(const ZeltoApp&) = delete;
  ZeltoApp& operator=(const ZeltoApp&) = delete;

  // The window's set-up, before it is shown: settings read, scroll bars at
  // 50, the library version check, the splash box, and the posted automatic
  // loads of the remembered templates (the bundled ones when none is). False when the library's
  // version is wrong: the alert was shown and a close is posted.
  bool StartUp();

  // A menu command, accelerator or posted command.
  void OnCommand(int command, int marker = kUserMarker);
  // The menu bar is about to open: check marks and enabled items.
  void OnInitMenu();
  // Paints the client area (the platform has erased it to black): the
  // preview once a molecule was opened, unless an export is running or the
  // client area is under 10 pixels in either direction.
  void OnPaint(Canvas& canvas);
  // The client area has a new size.
  void OnSize(int width, int height);
  void OnScroll(ScrollBar bar, ScrollCode code, double thumb);
  // The view's keys and mouse: a key is the matching step of a scroll bar;
  // the wheel zooms about the pointer; a drag turns the molecule (the front
  // following the mouse, the bars following the turn) or, with the right or
  // middle button, moves the picture; a double click turns the molecule
  // about the atom under the pointer, brought to the middle; pointing at an
  // atom says what it is in the status line. Points are window pixels.
  void OnTurnKey(TurnKey key, bool shift);
  void OnWheel(int angle, int x, int y);
  void OnDragStart(int x, int y, DragKind kind = DragKind::Turn);
  void OnDragMove(int x, int y);
  void OnDragEnd();
  void OnDoubleClick(int x, int y);
  void OnPointAt(int x, int y);
  // Back to the molecule unturned and fitted to the window (Home).
  void ResetViewCommand();

  // What the 3-D view draws, made again after the molecule or the way it is
  // shown changed; the generation counts those changes.
  const ViewInstances& Instances();
  uint64_t InstancesGeneration() const { return generation_; }
  // The atom under the window point, or null.
  const Atom* AtomAt(int x, int y);
  // The window closes: settings written, templates released. False when the
  // settings file could not be written (nothing else is affected).
  bool OnClose();

  // The commands.
  void RunCommand(int command, int marker);
  void RecoverFromNoMemory(int command);
  void OpenMolfile();
  // Opens a file dropped on the window, with the reader its name and content
  // say (as the converter chooses it).
  void OpenDroppedFile(const std::string& path);
  // Opens the recent file at `index` (0 is the newest) with the reader it
  // was read with before; a file that is gone is said so and leaves the list.
  void OpenRecentFile(size_t index);
  // Turns the depth-sorted preview on or off and repaints.
  void ToggleDepthSortedPreview();
  void LoadTemplateCommand(TemplateShape shape, int marker);
  void LoadMaterialData();
  void SaveAscFile();
  void Save3dsFile();
  void SetDisplayMode(int mode);
  // How the window shows the molecule now: its display mode and the
  // options, turned as the view is.
  Style CurrentStyle() const;
  // The window's camera zoomed to fill the window, when FillsWindow.
  void FillWindow();
  void EditRadii(bool cpk);
  void EditRenderingOptions();
  void EditDisplayOptions();
  // Shows another model or record of the file shown.
  void ChoosePart();
  // The Colour menu: colours the atoms by `scheme` (the uniform scheme asks
  // for its colour first).
  void SetColourScheme(ColourScheme scheme);
  // The Select menu: a selection from its dialog, every atom again, water
  // hidden or shown.
  void SelectAtoms();
  void ShowAllAtoms();
  void ToggleHideWater();
  // "602 of 660 atoms shown" for the selection and hidden water of the
  // settings; empty when every atom of the molecule is shown or there is
  // none.
  std::string ShownAtomsText() const;
  void ShowHelpIndex();
  void PlotDump();
  void VectorSelfTest();

  Platform& platform;
  TrivexCalls trivex;
  AppPaths paths;

  // Program state, one of each: the molecule's session (the steps the
  // converter shares) and the window's own.
  Settings settings;
  Session session;
  Model& model = session.model;
  TypeTable& types = session.types;
  ViewState& view = session.view;
  InputScanner& input = session.input;
  TemplateStores& templates = session.templates;
  MaterialBlock& materials = session.materials;  // from the last "Load Material/View data"
  TurnGestures gestures;

  // Main window fields.
  std::string FileName;  // the current file dialog's name; before it, the pattern shown
  // The molecule file shown, the reader it was read with and the format
  // read when no one chose it; empty until a load succeeds.
  std::string MoleculeFile;
  int MoleculeFormat = 0;
  std::string_view MoleculeReadAs;
  // Save for 3-D printing asks for the print's size and limits; the
  // converter, which has them from its command line, turns this off.
  bool AskForPrintOptions = true;
  // Opening a file and Reset View zoom the window's camera until the
  // molecule fills the window in the turn shown (FillingZoom); off, the
  // fitted scale stays (the converter's session never zooms).
  bool FillsWindow = true;
  bool ShowModel = false;
  uint8_t DisplayMode = DisplayNone;
  int ClientWidth = 400, ClientHeight = 400;

  // The diagnostic self-test's vertex, kept so each run turns it once more.
  VertexList SelfTestVertices;

 private:
  void Turn(const std::vector<ScrollStep>& steps);
  // The molecule or its display changed: the view's instances are stale.
  void SceneChanged();
  ViewInstances instances_;
  bool instancesStale_ = true;
  bool fillPending_ = false;  // a load's first display mode fills the window
  uint64_t generation_ = 0;
  // The status line after the Select menu changed the atoms shown.
  void ReportShownAtoms(int command);
  // Loads `path` with the reader of format `code`, then shows it as the
  // Open command does. `readAs` names the format when no one chose it.
  void LoadMoleculeFile(const std::string& path, int code, std::string_view readAs = {});
  // The warnings of a load, all in one box; nothing when there are none.
  void ShowLoadWarnings(const LoadReport& loaded);
  // Opens `path` with the reader its name and content say; when they say
  // nothing, a box tells why and the molecule shown stays.
  void OpenFileOfAnyType(const std::string& path);
  // An export command of the File menu: its row's dialog, then its writer.
  void SaveScene(int command);
  // The name the save dialog suggests: the molecule file's, its extensions
  // ("1ubq.pdb.gz") replaced by the row's ("1ubq.3ds").
  std::string SuggestedName(const ExportCommand& row) const;
  // Both bars at the middle, where no turn is.
  void CentreScrollBars();
  // A file opened after Choose Model or Record shows its first part again.
  void ForgetChosenPart();
  bool PartPicked = false;
  // Shows an export's outcome as its boxes and returns it as a report.
  CommandReport ReportExport(std::string_view caption, const std::string& path,
                             const ExportResult& result);
};

}  // namespace zelto
