// The option dialogs on screen: each shows a dialog state of the command
// logic, lets the user edit it, and returns true when it ended with OK (the
// logic then stores what the state holds).
#pragma once

#include <QWidget>

#include "app/dialogs.h"
#include "desktop/modal.h"

namespace zelto {

bool RunRadiusDialog(QWidget* parent, RadiusDialogState& state, const ModalRunner& run);
bool RunRenderingDialog(QWidget* parent, RenderingDialogState& state, const ModalRunner& run);
bool RunDisplayDialog(QWidget* parent, DisplayDialogState& state, const ModalRunner& run);
// "Save for 3-D printing" (object name "printDialog"): the print's size and
// limits, laid out by the font; OK ("Save") writes the file.
bool RunPrintDialog(QWidget* parent, PrintDialogState& state, const ModalRunner& run);
// "Choose Model or Record" (object name "partDialog").
bool RunPartDialog(QWidget* parent, PartDialogState& state, const ModalRunner& run);

}  // namespace zelto
