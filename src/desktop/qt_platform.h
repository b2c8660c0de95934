// The command logic's platform on the Qt desktop: message boxes, file
// dialogs, the option dialogs and the two boxes of the program, the main
// window's command queue, menu, scroll bars and cursor, help and console.
#pragma once

#include <QString>

#include "app/platform.h"
#include "desktop/main_window.h"
#include "desktop/modal.h"

namespace zelto {

class QtPlatform : public Platform {
 public:
  explicit QtPlatform(MainWindow& window);
  ~QtPlatform() override;

  // Every modal dialog runs through this; tests replace it to answer the
  // dialogs without a user.
  ModalRunner RunModal = ExecModal;

  // MessageSink
  void Beep() override;

  // ViewWindow
  double ScrollPosition(ScrollBar bar) const override;
  void SetScrollPosition(ScrollBar bar, double position) override;
  void SetWaitCursor(bool waiting) override;
  void InvalidateAll() override;

  // Platform
  void ShowMessageBox(std::string_view caption, std::string_view text) override;
  void AlertMessage(std::string_view text, std::string_view caption) override;
  std::optional<FileChoice> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<FileChoice> SaveFileDialog(const FileDialogRequest& request) override;
  void PostCommand(int command, int marker) override;
  void PostClose() override;
  void SetMenuItemEnabled(int command, bool enabled) override;
  void SetMenuItemChecked(int command, bool checked) override;
  bool ShiftHeld() const override;
  bool RunRadiusDialog(RadiusDialogState& state) override;
  bool RunRenderingDialog(RenderingDialogState& state) override;
  bool RunDisplayDialog(DisplayDialogState& state) override;
  bool RunPrintDialog(PrintDialogState& state) override;
  bool RunPartDialog(PartDialogState& state) override;
  bool RunSelectionDialog(SelectionDialogState& state) override;
  std::optional<Rgb> RunColourDialog(Rgb initial, std::string_view title) override;
  void RunAboutBox() override;
  void RunSplashBox() override;
  void OpenHelp(const std::string& indexPath) override;
  void ConsoleLine(std::string_view line) override;
  // The status bar says what the command did.
  void CommandResult(const CommandReport& report) override;
  void ShowPointed(std::string_view text) override;

 private:
  void ShowBox(const QString& caption, const QString& text);

  MainWindow& window_;
  int waitDepth_ = 0;  // nested wait-cursor requests
};

}  // namespace zelto
