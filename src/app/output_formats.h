// The formats the program writes, one row each: the converter's name for it
// (--to), its file extensions, the file dialog's filter, the writer, and
// which choices of the user the written file follows. The converter's --to
// and extension rules, its help and the window's save dialogs read these
// rows; a new format is one row here plus its writer. The table sits in the
// application layer, above the scene writers and the printable solids
// (src/print) alike, so that each row can name its writer.
#pragma once

#include <string_view>
#include <vector>

#include "base/export_result.h"
#include "scene/export_request.h"

namespace zelto {

using SceneWriter = ExportResult (*)(const SceneExportRequest& request);

// What the written scene follows besides the molecule.
struct OutputSupport {
  bool Turn = false;       // the view's turn (else the molecule's own orientation)
  bool Mode = false;       // the display mode and its radius percentages
  bool Materials = false;  // the loaded material and viewport block
  // Made of the loaded sphere and cylinder templates; a printed solid is
  // computed instead and needs none.
  bool Templates = true;
};

struct OutputFormat {
  std::string_view Name;                     // --to name: "3ds"
  std::string_view Title;                    // in messages: "3DS"
  std::vector<std::string_view> Extensions;  // lower case, the first is the one written
  std::string_view FilterDescription;        // the file dialog's type: "Fichier 3DS"
  std::string_view FilterPatterns;           // "*.3DS"
  SceneWriter Write = nullptr;
  OutputSupport Supports;
};

// The rows, in the order the converter's help lists them.
const std::vector<OutputFormat>& OutputFormats();

// The row of a --to name (exact) or of a file name's extension (any letter
// case); null when none has it.
const OutputFormat* OutputFormatNamed(std::string_view name);
const OutputFormat* OutputFormatOfPath(std::string_view path);

// The rows the window's own commands write.
const OutputFormat& ThreeDsOutput();
const OutputFormat& AscOutput();
const OutputFormat& GltfOutput();
const OutputFormat& ObjOutput();
const OutputFormat& StlOutput();
const OutputFormat& ThreeMfOutput();

}  // namespace zelto
