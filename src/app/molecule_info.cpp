// The --info description of a load, written as JSON text here: a few dozen
// lines need no JSON library.
#include "app/molecule_info.h"

#include <map>
#include <utility>

namespace zelto {

namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes
// there are not one.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  size_t length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
  const unsigned char second = byte(at + 1);
  if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0) ||
      (first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90))
    return 0;
  return length;
}

void AppendEscaped(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

void AppendUtf8OfLatin1(std::string& out, unsigned char c) {
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

struct Writer {
  std::string Text;
  int Indent = 0;

  void Line(int depth, const std::string& text) {
    Text += "\n";
    Text.append(size_t(Indent + 2 * depth), ' ');
    Text += text;
  }
};

std::string Field(std::string_view name, const std::string& value) {
  return JsonString(name) + ": " + value;
}

std::string ResidueJson(const Model& model, const Residue& residue, Structure kind) {
  const std::string icode =
      residue.InsertionCode == ' ' ? std::string() : std::string(1, residue.InsertionCode);
  // Appended piece by piece: g++ 12 misreads "{" + string as an
  // overlapping copy (-Wrestrict).
  std::string json = "{";
  json.append(Field("name", JsonString(NameText(model, residue.Name)))).append(", ");
  json.append(Field("number", std::to_string(residue.Number))).append(", ");
  json.append(Field("icode", JsonString(icode))).append(", ");
  json.append(Field("ss", JsonString(std::string(1, StructureLetter(kind))))).append("}");
  return json;
}

// The residues of each chain (and copy of an assembly), chains in the order
// they first appear; residues of atoms without archive data (an XYZ file)
// belong to no chain.
struct ChainResidues {
  uint32_t Chain = 0;
  uint16_t Copy = 0;
  std::vector<size_t> Residues;
};

std::vector<ChainResidues> ChainsOf(const Model& model) {
  std::vector<ChainResidues> chains;
  if (!model.CurrentMolecule) return chains;
  std::map<std::pair<uint32_t, uint16_t>, size_t> index;
  const std::deque<Atom>& atoms = model.CurrentMolecule->AtomList;
  for (size_t i = 0; i < model.Residues.size(); ++i) {
    const Residue& residue = model.Residues[i];
    if (!HasArchiveData(atoms[residue.FirstAtom]) && residue.Name == 0) continue;
    const auto [found, added] = index.try_emplace({residue.Chain, residue.Copy}, chains.size());
    if (added) chains.push_back({residue.Chain, residue.Copy, {}});
    chains[found->second].Residues.push_back(i);
  }
  return chains;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscaped(out, c);
    } else if (c >= 0x80) {
      if (const size_t length = Utf8Length(text, i); length > 0) {
        out.append(text, i, length);
        i += length;
        continue;
      }
      AppendUtf8OfLatin1(out, c);
    } else {
      out += char(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string MoleculeInfoJson(const MoleculeInfo& info, int indent) {
  const Model& model = *info.Molecule;
  const LoadReport& report = *info.Report;
  Writer w;
  w.Indent = indent;
  w.Text = "{";
  std::vector<std::string> fields = {
      Field("file", JsonString(info.File)),
      Field("format", JsonString(info.Format)),
      Field("atoms", std::to_string(report.Atoms)),
      Field("bonds", std::to_string(report.Bonds)),
      Field("bonds_perceived", report.BondsPerceived ? "true" : "false"),
  };
  if (model.Parts.Models > 0) {
    fields.push_back(Field("models", std::to_string(model.Parts.Models)));
    fields.push_back(Field("model", std::to_string(model.Choice.Model)));
  }
  if (model.Parts.Records > 0) {
    fields.push_back(Field("records", std::to_string(model.Parts.Records)));
    fields.push_back(Field("record", std::to_string(model.Choice.Record)));
  }
  if (!model.Choice.Assembly.empty())
    fields.push_back(Field("assembly", JsonString(model.Choice.Assembly)));
  for (const std::string& field : fields) w.Line(1, field + ",");

  const std::vector<ChainResidues> chains = ChainsOf(model);
  w.Line(1, JsonString("chains") + ": [" + (chains.empty() ? "]," : ""));
  for (size_t c = 0; c < chains.size(); ++c) {
    const ChainResidues& chain = chains[c];
    std::string head = "{" + Field("id", JsonString(NameText(model, chain.Chain)));
    if (chain.Copy != 0) head += ", " + Field("copy", std::to_string(chain.Copy));
    w.Line(2, head + ", " + JsonString("residues") + ": [");
    for (size_t k = 0; k < chain.Residues.size(); ++k) {
      const size_t r = chain.Residues[k];
      const Structure kind =
          r < info.Structure->Kinds.size() ? info.Structure->Kinds[r] : Structure::Loop;
      w.Line(3, ResidueJson(model, model.Residues[r], kind) +
                    (k + 1 < chain.Residues.size() ? "," : ""));
    }
    w.Line(2, std::string("]}") + (c + 1 < chains.size() ? "," : ""));
  }
  if (!chains.empty()) w.Line(1, "],");
  w.Line(1, Field("secondary_structure_source",
                  JsonString(info.Structure->Computed ? "computed" : "file")) +
                ",");
  w.Line(1, JsonString("warnings") + ": [" + (info.Warnings.empty() ? "]" : ""));
  for (size_t i = 0; i < info.Warnings.size(); ++i)
    w.Line(2, JsonString(info.Warnings[i]) + (i + 1 < info.Warnings.size() ? "," : ""));
  if (!info.Warnings.empty()) w.Line(1, "]");
  w.Line(0, "}");
  return w.Text;
}

}  // namespace zelto
