// How the desktop runs its modal dialogs. Every dialog, message box and file
// dialog goes through one runner, so a test can answer them without a user.
#pragma once

#include <QDialog>
#include <functional>

namespace zelto {

// Runs the dialog modally and returns its result (QDialog::Accepted or
// Rejected, or the message box's button).
using ModalRunner = std::function<int(QDialog&)>;

inline int ExecModal(QDialog& dialog) {
  return dialog.exec();
}

}  // namespace zelto
