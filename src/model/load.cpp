// The load sequence: open, read, close, perceive, centre.
#include "model/load.h"

#include "model/perceive.h"
#include "model/readers.h"

namespace zelto {

void PrepareLoad(Model& model, ViewState& view) {
  view.VerticalTurn = 0;
  view.HorizontalTurn = 0;
  ResetModel(model);
  ResetView(view);
  view.ChangeFlags = 0;
}

bool RunReader(int code, InputScanner& input, Model& model, TypeTable& types,
               MessageSink& messages) {
  switch (code) {
    case FormatPdb:
      return ReadPdb(input, model, types, messages);
    case FormatXyz:
      return ReadXyz(input, model, types, messages);
    case FormatAlchemy:
      return ReadAlchemy(input, model, types, messages);
    case FormatCharmm:
      return ReadCharmm(input, model, types, messages);
    case FormatMol2:
      return ReadMol2(input, model, types, messages);
    case FormatMdl:
      return ReadMdl(input, model, types, messages);
    case FormatCif:
      return ReadCif(input, model, types, messages);
    default:
      return false;
  }
}

bool LoadMolecule(Model& model, TypeTable& types, ViewState& view, InputScanner& input,
                  MessageSink& messages, int code, const std::string& fileName) {
  if (!OpenInput(input, fileName)) return false;
  const bool read = RunReader(code, input, model, types, messages) && VerifyRest(input);
  CloseInput(input);
  // A reader that refused its only atoms leaves a molecule record without
  // atoms; that is the state without a molecule.
  if (model.CurrentMolecule && model.CurrentMolecule->AtomList.empty()) ResetModel(model);
  if (!read) return false;
  if (!model.CurrentMolecule) return true;
  if (int64_t{model.BondCount} < int64_t{model.AtomCount} - 1)
    PerceiveBonds(model, types, messages);
  CentreModel(view, model);
  UpdateView(view);
  return true;
}

namespace {

bool StartsWith(const InputScanner& in, std::string_view text) {
  return std::string_view(in.LineBuffer.data(), in.LineLength).starts_with(text);
}

bool Contains(const InputScanner& in, std::string_view text) {
  return std::string_view(in.LineBuffer.data(), in.LineLength).find(text) != std::string_view::npos;
}

}  // namespace

std::optional<int> DetectFormat(const std::string& path) {
  InputScanner in;
  if (!OpenInput(in, path)) return std::nullopt;
  bool alchemy = false, mdl = false;
  for (int line = 1; line <= 200 && !AtEnd(in); ++line) {
    if (!ReadLine(in)) return std::nullopt;
    if (StartsWith(in, "@<TRIPOS>")) return FormatMol2;
    if (line == 1) alchemy = ColumnInt(in, 1, 5) > 0 && Contains(in, " ATOMS");
    if (line == 4) mdl = Contains(in, "V2000") || Contains(in, "V3000");
  }
  if (mdl) return FormatMdl;
  if (alchemy) return FormatAlchemy;
  return std::nullopt;
}

}  // namespace zelto
