// The reset before a load and the centring after it.
#include "view/loading.h"

namespace zelto {

void PrepareLoad(Model& model, ViewState& view) {
  view.VerticalTurn = 0;
  view.HorizontalTurn = 0;
  ResetModel(model);
  ResetView(view);
  view.Zoom = 1;
  CentreViewOn(view, 0, 0, 0);
  view.ChangeFlags = 0;
}

LoadReport LoadMolecule(Model& model, TypeTable& types, ViewState& view, InputScanner& input,
                        MessageSink& messages, int code, const std::string& fileName) {
  LoadReport report = LoadModel(model, types, input, messages, code, fileName);
  if (report.Ok() && model.CurrentMolecule) {
    CentreModel(view, model);
    UpdateView(view);
  }
  return report;
}

}  // namespace zelto
