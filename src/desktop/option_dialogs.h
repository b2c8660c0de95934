// The option dialogs on screen: each shows a dialog state of the command
// logic, lets the user edit it, and returns true when it ended with OK (the
// logic then stores what the state holds).
#pragma once

#include <QWidget>
#include <optional>

#include "app/dialogs.h"
#include "desktop/modal.h"
#include "scene/materials.h"

namespace zelto {

bool RunRadiusDialog(QWidget* parent, RadiusDialogState& state, const ModalRunner& run);
bool RunRenderingDialog(QWidget* parent, RenderingDialogState& state, const ModalRunner& run);
bool RunDisplayDialog(QWidget* parent, DisplayDialogState& state, const ModalRunner& run);
// "Save for 3-D printing" (object name "printDialog"): the print's size and
// limits, laid out by the font; OK ("Save") writes the file.
bool RunPrintDialog(QWidget* parent, PrintDialogState& state, const ModalRunner& run);
// "Choose Model or Record" (object name "partDialog").
bool RunPartDialog(QWidget* parent, PartDialogState& state, const ModalRunner& run);
// "Select Atoms" (object name "selectionDialog"): the selection in an
// editable list of the recent ones ("selection"), the language's words
// under it; OK ("Select") closes it only when the state's Check passes,
// else its problem shows in the dialog ("selectionProblem").
bool RunSelectionDialog(QWidget* parent, SelectionDialogState& state, const ModalRunner& run);
// The system's colour dialog (object name "colourDialog").
std::optional<Rgb> RunColourDialog(QWidget* parent, Rgb initial, const QString& title,
                                   const ModalRunner& run);

}  // namespace zelto
