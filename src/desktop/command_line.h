// The files named on the program's command line, as a file manager passes
// them (the desktop entry's %F): the window holds one molecule, so it opens
// the first, read as a dropped file is (by its name and content), and starts
// one more window for each further file.
#pragma once

#include <QStringList>
#include <functional>

#include "app/application.h"

namespace zelto {

// `startWindow` starts another program with one file; the desktop's own
// starts a detached copy of this program.
void OpenCommandLineFiles(ZeltoApp& app, const QStringList& files,
                          const std::function<void(const QString& file)>& startWindow);

// Starts this program anew, detached, on `file`.
void StartWindowOn(const QString& file);

}  // namespace zelto
