// What the application's command logic needs of the desktop: message boxes,
// file dialogs, the own command queue, menu state, the modal option dialogs,
// help and the text console — together with the view's window needs
// (scroll bars, cursor, repaint) and the core's message sink.
//
// The Qt desktop implements it for the window; the tests and the batch
// converter use a scripted implementation. Nothing in here is Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_report.h"
#include "model/messages.h"
#include "scene/materials.h"
#include "view/view.h"

namespace zelto {

struct RadiusDialogState;
struct RenderingDialogState;
struct DisplayDialogState;
struct PrintDialogState;
struct PartDialogState;
struct SelectionDialogState;

// One entry of a file dialog's type list: "Brookhaven Databank", "*.PDB;*.ENT".
struct FileFilter {
  std::string Description;
  std::string Patterns;  // ';'-separated, matched without regard to letter case
};

struct FileDialogRequest {
  std::vector<FileFilter> Filters;
  int InitialFilter = 1;         // 1-based; 0 means 1
  std::string DefaultExtension;  // without the dot: "mol", "asc", "3ds"
  std::string InitialName;       // a pattern ("*.asc") or a file name to start with
  std::string InitialDirectory;  // empty: the current directory
  std::string Title;             // the dialog's caption; empty: the platform's own
};

struct FileChoice {
  std::string Path;  // absolute path of the chosen file
  int Filter = 1;    // 1-based index of the type the user left selected
};

class Platform : public MessageSink, public ViewWindow {
 public:
  // A box with the caption and text and only an OK button.
  virtual void ShowMessageBox(std::string_view caption, std::string_view text) = 0;
  // The question beep, then a box with the caption and text (the version alert).
  virtual void AlertMessage(std::string_view text, std::string_view caption) = 0;

  // Diagnostic boxes are captioned "Debugger"; an empty text shows "[Empty]".
  void DebugMessage(std::string_view text) override {
    ShowMessageBox("Debugger", text.empty() ? std::string_view("[Empty]") : text);
  }

  // File dialogs; empty when cancelled. The save dialog asks before
  // overwriting an existing file.
  virtual std::optional<FileChoice> OpenFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<FileChoice> SaveFileDialog(const FileDialogRequest& request) = 0;

  // Queues a command for the window; it runs after the current handler
  // returns, in posting order. The marker is 1 for the start-up template
  // loads and 0 otherwise.
  virtual void PostCommand(int command, int marker) = 0;
  // Asks the window to close once the current handler returns.
  virtual void PostClose() = 0;

  // Menu items by command number, evaluated when the menu opens.
  virtual void SetMenuItemEnabled(int command, bool enabled) = 0;
  virtual void SetMenuItemChecked(int command, bool checked) = 0;
  virtual bool ShiftHeld() const = 0;

  // Modal dialogs. The state holds what the dialog shows; the dialog edits
  // it in place while open. True when it ended with OK.
  virtual bool RunRadiusDialog(RadiusDialogState& state) = 0;
  virtual bool RunRenderingDialog(RenderingDialogState& state) = 0;
  virtual bool RunDisplayDialog(DisplayDialogState& state) = 0;
  virtual bool RunPrintDialog(PrintDialogState& state) = 0;
  virtual bool RunPartDialog(PartDialogState& state) = 0;
  // "Select Atoms": OK runs the state's Check, and the dialog closes only
  // when it passes.
  virtual bool RunSelectionDialog(SelectionDialogState& state) = 0;
  // The system's colour dialog, opened at `initial`; empty when cancelled.
  virtual std::optional<Rgb> RunColourDialog(Rgb initial, std::string_view title) = 0;
  virtual void RunAboutBox() = 0;
  // The splash box, centred on the screen for about 2 seconds; Escape ends it.
  virtual void RunSplashBox() = 0;

  // Opens the HTML help at its index page in the user's browser.
  virtual void OpenHelp(const std::string& indexPath) = 0;
  // One line of the diagnostic text console.
  virtual void ConsoleLine(std::string_view line) = 0;

  // A load, template load, material load or export has ended, after its
  // boxes were shown. The window may show it; by default it is dropped.
  virtual void CommandResult(const CommandReport& report) { (void)report; }
  // What the pointer is over in the view ("Atom 12: C CA, ALA 76 chain A,
  // B-factor 12.34"); empty when it is over no atom.
  virtual void ShowPointed(std::string_view text) { (void)text; }
};

}  // namespace zelto
