// Loading one molecule from a structure file into the model: open, read
// with the format's reader, close, and perceive the bonds when the file gave
// too few. Centring the molecule for the view comes after, in the view
// layer (view/loading.h).
#pragma once

#include <string>

#include "model/formats.h"
#include "model/load_report.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/scan.h"

namespace zelto {

// Reads `fileName` with the reader of format `code` into the (reset)
// model. Fails when the file cannot be opened or read (the report's IoError
// tells why), when the reader fails (a missing count, an allocation failure,
// a full type table in the CHARMm reader) or for an unknown code; atoms read
// before a failure stay in the model. On success a molecule of n atoms whose
// file listed fewer than n - 1 bonds gets perceived bonds instead. A file
// without atoms loads successfully and leaves no molecule.
LoadReport LoadModel(Model& model, TypeTable& types, InputScanner& input, MessageSink& messages,
                     int code, const std::string& fileName);

// Runs the reader of `code` on the open input. False for an unknown code.
bool RunReader(int code, InputScanner& input, Model& model, TypeTable& types, MessageSink& messages,
               LoadReport& report);
bool RunReader(int code, InputScanner& input, Model& model, TypeTable& types,
               MessageSink& messages);

}  // namespace zelto
