// The formats the program writes, one row each: the converter's name for it
// (--to), its file extensions, the files written beside it, how it goes to
// standard output, the file dialog's filter, the writer, and which choices
// of the user the written file follows. The converter's --to and extension
// rules, its help, its checks of what an output may replace and the
// window's save dialogs read these rows; a new format is one row here plus
// its writer. The table sits in the application layer, above the scene
// writers and the printable solids (src/print) alike, so that each row can
// name its writer.
#pragma once

#include <string>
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
  bool Materials = false;  // the loaded material and viewport block, material definitions
  bool Shadows = false;    // the atoms' and bonds' shadow flags
  // Made of the loaded sphere and cylinder templates; a printed solid is
  // computed instead and needs none.
  bool Templates = true;
  bool Scale = false;       // scene units per Angstrom (--scale)
  bool Instancing = false;  // one instanced node per mesh (--instancing)
  bool Print = false;       // a solid in millimetres: the print options
  // The element colours in the classic materials, by the names and colours
  // these files have always had ("Black Plstc" for carbon); otherwise each
  // element is a material of its own, named by its symbol, in Jmol's colour.
  bool ClassicElementMaterials = false;
};

// A file written beside the output, named after it: a .gltf's buffer
// (.bin), an .obj's materials (.mtl).
struct SideFile {
  std::string_view Extension;                       // ".bin"
  std::string (*PathFor)(const std::string& path);  // "1ubq.gltf" -> "1ubq.bin"
};

// How the output goes to a single stream (standard output).
enum class StreamForm {
  AsWritten,  // the file as it is written to disk
  OneFile,    // its side files carried inside it (a .gltf's buffer as a data: URI)
  Refused,    // its side files cannot share the stream
};

struct OutputFormat {
  std::string_view Name;                     // --to name, and the row's code: "3ds"
  std::string_view Title;                    // in messages: "3DS"
  std::vector<std::string_view> Extensions;  // lower case, the first is the one written
  std::vector<SideFile> SideFiles;           // written beside the output, in this order
  StreamForm Stream = StreamForm::AsWritten;
  std::string_view FilterDescription;  // the file dialog's type: "Fichier 3DS"
  std::string_view FilterPatterns;     // "*.3DS"
  SceneWriter Write = nullptr;
  OutputSupport Supports;
};

// The rows, in the order the converter's help lists them.
const std::vector<OutputFormat>& OutputFormats();

// The row of a --to name (exact) or of a file name's extension (any letter
// case); null when none has it.
const OutputFormat* OutputFormatNamed(std::string_view name);
const OutputFormat* OutputFormatOfPath(std::string_view path);

// Whether the output can go to standard output.
bool Streamable(const OutputFormat& format);

// Every file an output at `path` writes: `path` itself, then its side
// files; `path` alone when the side files go inside (StreamForm::OneFile
// for one stream).
std::vector<std::string> FilesWritten(const OutputFormat& format, const std::string& path,
                                      bool sideFilesInside = false);

// The rows the window's own commands write.
const OutputFormat& ThreeDsOutput();
const OutputFormat& AscOutput();
const OutputFormat& GlbOutput();
const OutputFormat& GltfOutput();
const OutputFormat& ObjOutput();
const OutputFormat& StlOutput();
const OutputFormat& ThreeMfOutput();

}  // namespace zelto
