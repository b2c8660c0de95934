// The open and save dialogs over QFileDialog.
//
// The chosen path comes back exactly as the user chose it: file names are
// case-sensitive here, so a file named "1DRF.pdb" must stay "1DRF.pdb".
#pragma once

#include <QFileDialog>
#include <optional>

#include "app/platform.h"
#include "desktop/modal.h"

namespace zelto {

enum class FileDialogKind { Open, Save };

// Sets up the dialog from the request: the type list (only the descriptions
// are shown), the initial type, the start directory, the name to start with
// (a pattern is not put into the name field: the type list already filters),
// the default extension, and for Save the overwrite question. A save
// dialog of several types adds the extension of the type chosen.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, FileDialogKind kind);

// Runs a prepared dialog; the absolute chosen path and the 1-based index of
// the type left selected, or nothing when cancelled.
std::optional<FileChoice> RunFileDialog(QWidget* parent, const FileDialogRequest& request,
                                        FileDialogKind kind, const ModalRunner& run);

}  // namespace zelto
