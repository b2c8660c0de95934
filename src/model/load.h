// Loading one molecule from a structure file: the format codes, the reset
// before a load and the load itself (read, close, perceive bonds when the
// file gave too few, centre for the view).
#pragma once

#include <optional>
#include <string>

#include "model/messages.h"
#include "model/model.h"
#include "model/scan.h"
#include "view/view.h"

namespace zelto {

enum FormatCode : int {
  FormatPdb = 1,
  FormatXyz = 2,
  FormatAlchemy = 3,
  FormatCharmm = 4,
  FormatMol2 = 5,
  FormatMdl = 7,
  FormatCif = 8,
};

// Before a load: turn values to 0, the model emptied, the rotation back to
// the identity, no pending view change.
void PrepareLoad(Model& model, ViewState& view);

// Reads `fileName` with the reader of `code` into the (reset) model. False
// when the file cannot be opened or read (LastIoError of `input` tells why),
// when the reader fails (a missing count, an allocation failure, a full type
// table in the CHARMm reader) or for an unknown code; atoms read before a
// failure stay in the model. On success a molecule of n atoms whose file
// listed fewer than n - 1 bonds gets perceived bonds instead, and the
// molecule is centred and fitted to the view. A file without atoms loads
// successfully and leaves no molecule.
bool LoadMolecule(Model& model, TypeTable& types, ViewState& view, InputScanner& input,
                  MessageSink& messages, int code, const std::string& fileName);

// Runs the reader of `code` on the open input. False for an unknown code.
bool RunReader(int code, InputScanner& input, Model& model, TypeTable& types,
               MessageSink& messages);

// Guesses the format of a file from its first lines, for extensions that
// several formats share (".mol" is used by MDL, Alchemy and MOL2 files):
// a line starting "@<TRIPOS>" within the first 200 lines is MOL2; a fourth
// line naming "V2000" or "V3000" is MDL; a first line of the form
// "<count> ATOMS" is Alchemy. Empty when none of these holds or the file
// cannot be read.
std::optional<int> DetectFormat(const std::string& path);

}  // namespace zelto
