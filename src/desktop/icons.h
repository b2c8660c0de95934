// The program's pictures, drawn in code so the executable needs no resource
// files: the molecule icon of the window and the About box, and the two small
// tool badges of the About box's "written using" line.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zelto {

QPixmap MoleculePixmap(int size);
QIcon ProgramIcon();
// The badges of the C++ compiler and of the Qt toolkit, size x size pixels.
QPixmap CompilerBadge(int size);
QPixmap ToolkitBadge(int size);

}  // namespace zelto
