// The file dialogs' type lists in Qt's name-filter notation.
//
// Our patterns are written in capitals ("*.PDB;*.ENT") but must find
// "1drf.pdb" as well as "1DRF.Pdb" on a case-sensitive file system, whichever
// dialog (Qt's own or a desktop portal) shows them, so every letter becomes a
// two-case bracket ("*.[pP][dD][bB]"). The dialog shows only the description.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/platform.h"

namespace zelto {

// "*.PDB" -> "*.[pP][dD][bB]"; a pattern that already holds brackets is kept.
QString CaselessGlob(const std::string& pattern);

// "Brookhaven Databank (*.[pP][dD][bB] *.[eE][nN][tT])".
QString QtNameFilter(const FileFilter& filter);
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// The 1-based position of the dialog's selected filter in the list (given
// whole or, when the dialog hides the patterns, as its description); 1 when
// not found.
int FilterIndexOf(const QStringList& nameFilters, const QString& selected);

}  // namespace zelto
