// A load as the window makes it: the reset of model and view before, the
// model's load, and the centring and fitting of the loaded molecule for the
// view after.
#pragma once

#include <string>

#include "model/load.h"
#include "view/view.h"

namespace zelto {

// Before a load: turn values to 0, the model emptied, the rotation back to
// the identity, no pending view change.
void PrepareLoad(Model& model, ViewState& view);

// LoadModel, then a loaded molecule is centred and fitted to the view.
LoadReport LoadMolecule(Model& model, TypeTable& types, ViewState& view, InputScanner& input,
                        MessageSink& messages, int code, const std::string& fileName);

}  // namespace zelto
