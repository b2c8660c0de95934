// A platform without a window: file dialogs and option dialogs answered from
// queues, everything shown or asked for recorded. The tests drive the
// application through it, and the batch converter runs commands with it.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/platform.h"

namespace zelto {

class ZeltoApp;

struct ShownBox {
  std::string Caption, Text;
  bool Alert = false;  // the question-beep alert rather than a plain box
  friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

struct PostedCommand {
  int Command = 0;
  int Marker = 0;
  bool Close = false;  // a close request rather than a command
  friend bool operator==(const PostedCommand&, const PostedCommand&) = default;
};

class ScriptedPlatform : public Platform {
 public:
  // Answers, taken in order; an empty queue or an empty answer cancels.
  std::deque<std::optional<FileChoice>> OpenAnswers, SaveAnswers;
  std::deque<std::function<bool(RadiusDialogState&)>> RadiusAnswers;
  std::deque<std::function<bool(RenderingDialogState&)>> RenderingAnswers;
  std::deque<std::function<bool(DisplayDialogState&)>> DisplayAnswers;
  std::deque<std::function<bool(PrintDialogState&)>> PrintAnswers;
  std::deque<std::function<bool(PartDialogState&)>> PartAnswers;
  // Each answer is a press of OK (true) or Cancel; OK is taken when the
  // dialog's Check passes, else the next answer follows.
  std::deque<std::function<bool(SelectionDialogState&)>> SelectionAnswers;
  std::deque<std::optional<Rgb>> ColourAnswers;
  bool Shift = false;  // what ShiftHeld reports

  // What was asked and shown.
  std::vector<FileDialogRequest> OpenRequests, SaveRequests;
  std::vector<RadiusDialogState> RadiusShown;  // each dialog as it opened
  std::vector<RenderingDialogState> RenderingShown;
  std::vector<DisplayDialogState> DisplayShown;
  std::vector<PrintDialogState> PrintShown;
  std::vector<PartDialogState> PartShown;
  std::vector<SelectionDialogState> SelectionShown;  // as it opened, then after each refused OK
  std::vector<Rgb> ColourAsked;
  std::vector<ShownBox> Boxes;
  std::vector<CommandReport> Reports;  // every CommandResult, in order
  int Beeps = 0;
  std::deque<PostedCommand> Queue;    // posted and not yet run
  std::vector<PostedCommand> Posted;  // every post, in order
  std::map<int, bool> MenuEnabled, MenuChecked;
  std::array<double, 2> ScrollPositions{kScrollStart, kScrollStart};  // horizontal, vertical
  std::string Pointed;                                                // the last ShowPointed text
  int Repaints = 0;
  int WaitCursorDepth = 0;  // above 0 while the wait cursor shows
  int WaitCursorShown = 0;  // how often it was shown
  int AboutBoxes = 0, SplashBoxes = 0;
  std::vector<std::string> HelpOpened;
  std::vector<std::string> Console;
  bool EchoConsole = false;   // also print console lines to standard output
  bool EchoMessages = false;  // also print message boxes to standard error

  // Platform.
  void ShowMessageBox(std::string_view caption, std::string_view text) override;
  void AlertMessage(std::string_view text, std::string_view caption) override;
  void Beep() override { ++Beeps; }
  std::optional<FileChoice> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<FileChoice> SaveFileDialog(const FileDialogRequest& request) override;
  void PostCommand(int command, int marker) override;
  void PostClose() override;
  void SetMenuItemEnabled(int command, bool enabled) override { MenuEnabled[command] = enabled; }
  void SetMenuItemChecked(int command, bool checked) override { MenuChecked[command] = checked; }
  bool ShiftHeld() const override { return Shift; }
  bool RunRadiusDialog(RadiusDialogState& state) override;
  bool RunRenderingDialog(RenderingDialogState& state) override;
  bool RunDisplayDialog(DisplayDialogState& state) override;
  bool RunPrintDialog(PrintDialogState& state) override;
  bool RunPartDialog(PartDialogState& state) override;
  bool RunSelectionDialog(SelectionDialogState& state) override;
  std::optional<Rgb> RunColourDialog(Rgb initial, std::string_view title) override;
  void CommandResult(const CommandReport& report) override { Reports.push_back(report); }
  void RunAboutBox() override { ++AboutBoxes; }
  void RunSplashBox() override { ++SplashBoxes; }
  void OpenHelp(const std::string& indexPath) override { HelpOpened.push_back(indexPath); }
  void ConsoleLine(std::string_view line) override;

  // ViewWindow.
  void ShowPointed(std::string_view text) override { Pointed = text; }
  double ScrollPosition(ScrollBar bar) const override { return ScrollPositions[size_t(bar)]; }
  void SetScrollPosition(ScrollBar bar, double position) override {
    ScrollPositions[size_t(bar)] = position;
  }
  void SetWaitCursor(bool waiting) override;
  void InvalidateAll() override { ++Repaints; }

  // Texts of the boxes captioned "Debugger", in order.
  std::vector<std::string> DebugTexts() const;
};

// Runs the posted commands in order, including those they post in turn,
// until the queue is empty or a close request is reached (which runs the
// application's shut-down). At most `limit` commands run, so a command that
// keeps posting cannot hang the caller. True when the window was closed.
bool RunPosted(ScriptedPlatform& platform, ZeltoApp& app, int limit = 10000);

}  // namespace zelto
