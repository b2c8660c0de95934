// The mmCIF (PDBx) reader: gemmi parses the file; the atoms of one model
// come from its _atom_site table (first alternate location of each atom),
// covalent bonds from _struct_conn, helices and strands from _struct_conf
// and _struct_sheet_range. A biological assembly is built with
// gemmi from _pdbx_struct_assembly_gen: each copy is its own set of atoms
// (Atom::Copy), so perception never bonds two copies.
//
// The whole (decompressed) input is read into memory first: gemmi's parser
// works on a buffer, and the input scanner has already taken care of gzip
// and standard input.
//
// The _atom_site loop, nearly all of an entry's bytes, is split into its
// values here, as places in that buffer, and gemmi parses the rest of the
// file (every other table, checked as gemmi checks a document): gemmi's
// document keeps each value as a string of its own, which for a
// 1,000,000-atom file means 20 million allocations and made reading an
// mmCIF file eight times slower than reading the same atoms as PDB. The
// split follows the CIF token rules (blanks, comments, quoted values that
// end at a quote before a blank, text fields between ';' lines); whatever
// it does not take for a plain atom table (no such loop in the first block,
// a value count that does not fill the rows) goes to gemmi whole. The rows
// are split again as they are read, so no value is stored.
#include <cmath>
#include <exception>
#include <gemmi/assembly.hpp>
#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/memory_budget.h"
#include "base/quoting.h"
#include "model/readers.h"

namespace zelto {

namespace {

namespace cif = gemmi::cif;
namespace pegtl = tao::pegtl;

// Columns of _atom_site, in the order given to Block::find.
enum AtomColumn : int {
  kX,
  kY,
  kZ,
  kSymbol,
  kId,
  kAltId,
  kModelNumber,
  kLabelAtom,
  kAuthAtom,
  kLabelComp,
  kAuthComp,
  kLabelAsym,
  kAuthAsym,
  kLabelSeq,
  kAuthSeq,
  kInsertion,
  kOccupancy,
  kBFactor,
};

const std::vector<std::string> kAtomTags = {
    "Cartn_x",
    "Cartn_y",
    "Cartn_z",
    "type_symbol",
    "?id",
    "?label_alt_id",
    "?pdbx_PDB_model_num",
    "?label_atom_id",
    "?auth_atom_id",
    "?label_comp_id",
    "?auth_comp_id",
    "?label_asym_id",
    "?auth_asym_id",
    "?label_seq_id",
    "?auth_seq_id",
    "?pdbx_PDB_ins_code",
    "?occupancy",
    "?B_iso_or_equiv",
};

// What gemmi's cif::is_null and cif::as_string say, on views of the
// file's text: theirs take and give std::string, a copy of every value of
// every atom row.
bool IsNull(std::string_view value) {
  return value.empty() || value == "?" || value == ".";
}

// A value without the quotes CIF may put around it.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The _atom_site loop as found here: its tags and the bytes of the text its
// values fill. The rows are split as they are read.
struct AtomTable {
  std::vector<std::string> Tags;
  size_t ValuesBegin = 0, ValuesEnd = 0;
};

// The value of a column in one row, unquoted; empty when the column is
// missing or the value is null. The row comes from the atom table split
// here, a gemmi loop, or a gemmi table of pairs.
struct RowReader {
  const std::string* text = nullptr;  // with `spans`: the file's text
  const AtomTable* spans = nullptr;
  const cif::Loop* loop = nullptr;
  cif::Table* table = nullptr;
  std::vector<int> positions;
  size_t row = 0;

  std::vector<std::string_view> current;  // with `spans`: the values of the row read
  size_t next = 0;                        // with `spans`: where the next row begins

  bool irregular = false;  // with `spans`: the rows do not fill the table
  bool SplitRow();

  std::string_view Raw(int column) const {
    const int pos = positions[size_t(column)];
    if (pos < 0) return {};
    if (spans) return current[size_t(pos)];
    if (loop) return loop->values[row * loop->tags.size() + size_t(pos)];
    return table->bloc.items[size_t(pos)].pair[1];
  }
  std::string_view Text(int column) const {
    const std::string_view raw = Raw(column);
    return IsNull(raw) ? std::string_view() : Unquoted(raw);
  }
  // The first column that has a value; a quoted empty text is a value.
  std::string_view First(int column, int fallback) const {
    const std::string_view raw = Raw(column);
    return IsNull(raw) ? Text(fallback) : Unquoted(raw);
  }
};

RowReader MakeRowReader(cif::Table& table) {
  RowReader r;
  r.table = &table;
  r.loop = table.loop_item ? &table.loop_item->loop : nullptr;
  r.positions = table.positions;
  return r;
}

size_t RowCount(const RowReader& r) {
  return r.loop ? r.loop->length() : 1;
}

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Splits the CIF text into tokens, as places in it; comments are skipped.
struct CifTokens {
  const std::string& text;
  size_t pos = 0;

  // The next token, or false at the end of the text or at a text field
  // that never ends.
  bool Next(size_t& start, size_t& end) {
    const size_t n = text.size();
    const char* data = text.data();
    for (;;) {
      while (pos < n && IsBlank(data[pos])) ++pos;
      if (pos >= n) return false;
      if (data[pos] != '#') break;
      while (pos < n && data[pos] != '\n') ++pos;
    }
    start = pos;
    const char c = data[pos];
    // Most values are plain words: their end is the next blank.
    if (c != ';' && c != '\'' && c != '"') {
      const char* p = data + pos + 1;
      const char* last = data + n;
      while (p<last&& static_cast<unsigned char>(*p)> ' ') ++p;
      while (p < last && !IsBlank(*p)) ++p;  // the rare control characters
      pos = size_t(p - data);
      end = pos;
      return true;
    }
    if (c == ';' && (pos == 0 || text[pos - 1] == '\n')) {
      const size_t close = text.find("\n;", pos);
      if (close == std::string::npos) return false;
      pos = close + 2;
    } else if (c == '\'' || c == '"') {
      // A quote ends the value only where a blank or the end follows it.
      size_t q = pos + 1;
      while (q < n && !(text[q] == c && (q + 1 == n || IsBlank(text[q + 1])))) ++q;
      if (q >= n) return false;
      pos = q + 1;
    } else {
      while (pos < n && !IsBlank(text[pos])) ++pos;
    }
    end = pos;
    return true;
  }
};

inline bool IsReservedWord(std::string_view token) {
  const char c = LowerCase(token.front());
  if (c == '_') return true;
  if (c != 'l' && c != 'd' && c != 's' && c != 'g') return false;
  return StartsWithIgnoringCase(token, "loop_") || StartsWithIgnoringCase(token, "data_") ||
         StartsWithIgnoringCase(token, "save_") || StartsWithIgnoringCase(token, "global_") ||
         StartsWithIgnoringCase(token, "stop_");
}

// Where the values of a loop that begin at `from` end, told by lines: at
// the first line that begins (after blanks) with a tag or a reserved word,
// text fields passed over whole. A loop whose values end inside a line is
// found out as its rows are split.
size_t LoopEnd(const std::string& text, size_t from) {
  const size_t n = text.size();
  size_t line = text.find('\n', from);
  while (line != std::string::npos) {
    size_t p = line + 1;
    if (p < n && text[p] == ';') {  // a text field, up to its closing line
      const size_t close = text.find("\n;", p);
      if (close == std::string::npos) return n;
      line = text.find('\n', close + 1);
      continue;
    }
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p < n && text[p] != '\n' && text[p] != '\r' && text[p] != '#') {
      size_t q = p;
      while (q < n && !IsBlank(text[q])) ++q;
      if (IsReservedWord(std::string_view(text.data() + p, q - p))) return p;
    }
    line = text.find('\n', p);
  }
  return n;
}

// The _atom_site loop of the first data block, split into its values.
// False when the file has no such loop there, or one this split does not
// take (gemmi then reads the whole file).
bool SplitAtomTable(const std::string& text, AtomTable& table) {
  CifTokens tokens{text};
  size_t start = 0, end = 0;
  int blocks = 0;
  bool afterLoop = false;
  while (tokens.Next(start, end)) {
    const std::string_view token(text.data() + start, end - start);
    if (StartsWithIgnoringCase(token, "data_") && ++blocks > 1) return false;
    if (afterLoop && StartsWithIgnoringCase(token, "_atom_site.")) break;
    afterLoop = StartsWithIgnoringCase(token, "loop_") && token.size() == 5;
  }
  if (!afterLoop) return false;
  // The tags, then the values up to the next tag or reserved word.
  table.Tags.emplace_back(text, start, end - start);
  bool more = tokens.Next(start, end);
  while (more && text[start] == '_') {
    table.Tags.emplace_back(text, start, end - start);
    more = tokens.Next(start, end);
  }
  // A loop without values is gemmi's to read.
  if (!more || IsReservedWord(std::string_view(text.data() + start, end - start))) return false;
  table.ValuesBegin = start;
  table.ValuesEnd = LoopEnd(text, start);
  return true;
}

// With `spans`: splits the next row into `current`. False at the end of the
// table, and false with `irregular` set when the values do not end with a
// whole row where the lines said the table ends.
bool RowReader::SplitRow() {
  CifTokens tokens{*text, next};
  current.resize(spans->Tags.size());
  size_t start = 0, end = 0;
  for (size_t i = 0; i < current.size(); ++i) {
    const bool got = tokens.Next(start, end) && start < spans->ValuesEnd;
    if (!got && i == 0) return false;
    if (!got || IsReservedWord(std::string_view(text->data() + start, end - start))) {
      irregular = true;
      return false;
    }
    current[i] = std::string_view(text->data() + start, end - start);
  }
  next = tokens.pos;
  return true;
}

// The positions of `wanted` ("Cartn_x", or "?id" when it may be missing)
// among the table's tags; false when a required one is missing.
bool FindColumns(const AtomTable& table, const std::vector<std::string>& wanted,
                 std::vector<int>& positions) {
  positions.assign(wanted.size(), -1);
  for (size_t w = 0; w < wanted.size(); ++w) {
    const bool optional = wanted[w][0] == '?';
    const std::string name = "_atom_site." + wanted[w].substr(optional ? 1 : 0);
    for (size_t t = 0; t < table.Tags.size(); ++t)
      if (table.Tags[t].size() == name.size() && StartsWithIgnoringCase(table.Tags[t], name))
        positions[w] = int(t);
    if (positions[w] < 0 && !optional) return false;
  }
  return true;
}

// A coordinate in thousandths of an Angstrom, as the PDB reader takes its
// columns: digits beyond the third decimal are cut off.
int64_t Thousandths(std::string_view text) {
  return DecimalFixed(text, 3);
}

int32_t ModelUnitsOfThousandths(int64_t thousandths) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp<int64_t>(thousandths / 4, -kLimit, kLimit));
}

float NumberOr(std::string_view text, float fallback) {
  if (text.empty()) return fallback;
  const double value = RealOfWord(text);
  return std::isfinite(value) ? static_cast<float>(value) : fallback;
}

// Identifies an atom for _struct_conn: chain, residue number, insertion code
// and atom name, author values where the file has them.
std::string AtomKey(std::string_view chain, std::string_view seq, std::string_view insertion,
                    std::string_view atom, std::string_view alt) {
  std::string key;
  key.reserve(chain.size() + seq.size() + insertion.size() + atom.size() + alt.size() + 4);
  key.append(chain).append(1, '\x1F').append(seq).append(1, '\x1F').append(insertion);
  key.append(1, '\x1F').append(atom).append(1, '\x1F').append(alt);
  return key;
}

// One covalent _struct_conn bond: the keys of its two atoms.
struct ListedBond {
  std::string First, Second;
};

struct CifReader {
  Model& model;
  TypeTable& types;
  MessageSink& messages;
  RecentName atomName, residueName, chain;
  // Atoms that name an alternate location, by identity without it: the first
  // location of each atom is kept, later ones are left out.
  std::unordered_set<std::string> located;
  std::vector<ListedBond> bonds;
  // The atom each key of a listed bond names, once read.
  std::unordered_map<std::string, uint32_t> atomOfKey;
  // For an assembly: each atom's subchain (label_asym_id) and its position
  // in thousandths of an Angstrom as the file gives it.
  bool forAssembly = false;
  std::vector<std::string> subchainOf;
  std::vector<gemmi::Vec3> positionOf;
  UnplacedAtoms unplaced{};  // rows whose coordinates are no numbers, left out
};

bool IsCovalent(std::string_view type) {
  return type.substr(0, 6) == "covale" || type == "disulf";
}

const std::vector<std::string> kBondTags = {"conn_type_id",         "?ptnr1_auth_asym_id",
                                            "?ptnr1_label_asym_id", "?ptnr1_auth_seq_id",
                                            "?ptnr1_label_seq_id",  "?pdbx_ptnr1_PDB_ins_code",
                                            "?ptnr1_label_atom_id", "?pdbx_ptnr1_label_alt_id",
                                            "?ptnr1_symmetry",      "?ptnr2_auth_asym_id",
                                            "?ptnr2_label_asym_id", "?ptnr2_auth_seq_id",
                                            "?ptnr2_label_seq_id",  "?pdbx_ptnr2_PDB_ins_code",
                                            "?ptnr2_label_atom_id", "?pdbx_ptnr2_label_alt_id",
                                            "?ptnr2_symmetry"};

// The covalent bonds _struct_conn lists within the unit (a partner in a
// symmetry copy is left out); their atom keys are looked for while the
// atoms are read.
void ListBonds(CifReader& r, cif::Block& block) {
  cif::Table table = block.find("_struct_conn.", kBondTags);
  if (!table.ok()) return;
  RowReader row = MakeRowReader(table);
  const size_t rows = RowCount(row);
  for (row.row = 0; row.row < rows; ++row.row) {
    if (!IsCovalent(row.Text(0))) continue;
    std::string keys[2];
    bool inUnit = true;
    for (int side = 0; side < 2; ++side) {
      const int base = 1 + side * 8;
      const std::string_view symmetry = row.Text(base + 7);
      if (!symmetry.empty() && symmetry != "1_555") inUnit = false;
      keys[side] = AtomKey(row.First(base, base + 1), row.First(base + 2, base + 3),
                           row.Text(base + 4), row.Text(base + 5), row.Text(base + 6));
    }
    if (!inUnit || keys[0] == keys[1]) continue;
    r.atomOfKey.emplace(keys[0], UINT32_MAX);
    r.atomOfKey.emplace(keys[1], UINT32_MAX);
    r.bonds.push_back({std::move(keys[0]), std::move(keys[1])});
  }
}

// Notes the atom just read under `key` when a listed bond names it.
void NoteListed(CifReader& r, const std::string& key) {
  const auto wanted = r.atomOfKey.find(key);
  if (wanted == r.atomOfKey.end() || wanted->second != UINT32_MAX) return;
  wanted->second = static_cast<uint32_t>(r.model.CurrentMolecule->AtomList.size() - 1);
}

bool ReadAtomRow(CifReader& r, const RowReader& row) {
  const std::string_view chain = row.First(kAuthAsym, kLabelAsym);
  const std::string_view seq = row.First(kAuthSeq, kLabelSeq);
  const std::string_view insertion = row.Text(kInsertion);
  const std::string_view name = row.First(kLabelAtom, kAuthAtom);
  const std::string_view alt = row.Text(kAltId);
  const bool keyed = !alt.empty() || !r.atomOfKey.empty();
  const std::string key = keyed ? AtomKey(chain, seq, insertion, name, {}) : std::string();
  if (!alt.empty() && !r.located.insert(key).second) return true;
  if (!IsCoordinate(row.Text(kX)) || !IsCoordinate(row.Text(kY)) || !IsCoordinate(row.Text(kZ))) {
    r.unplaced.NoteAt("atom " + std::string(row.Text(kId)) + " (_atom_site.id)");
    return true;
  }

  Atom* atom = NewAtom(r.model, r.messages);
  if (!atom) return false;
  atom->TypeIndex = TypeIndexOf(r.types, SymbolTypeName(row.Text(kSymbol)), kTypeLimit).value_or(0);
  atom->Number = static_cast<uint32_t>(IntOfWord(row.Text(kId)));
  atom->X = ModelUnitsOfThousandths(Thousandths(row.Text(kX)));
  atom->Y = ModelUnitsOfThousandths(Thousandths(row.Text(kY)));
  atom->Z = ModelUnitsOfThousandths(Thousandths(row.Text(kZ)));
  atom->AtomName = CachedNameId(r.model, r.atomName, row.First(kAuthAtom, kLabelAtom));
  atom->ResidueName = CachedNameId(r.model, r.residueName, row.First(kAuthComp, kLabelComp));
  atom->Chain = CachedNameId(r.model, r.chain, chain);
  atom->ResidueNumber = IntOfWord(seq);
  atom->InsertionCode = insertion.empty() ? ' ' : insertion.front();
  atom->Occupancy = NumberOr(row.Text(kOccupancy), 1.0f);
  atom->BFactor = NumberOr(row.Text(kBFactor), 0.0f);
  FinishAtom(r.model, r.types, *atom);
  if (r.forAssembly) {
    r.subchainOf.emplace_back(row.First(kLabelAsym, kAuthAsym));
    r.positionOf.emplace_back(double(Thousandths(row.Text(kX))), double(Thousandths(row.Text(kY))),
                              double(Thousandths(row.Text(kZ))));
  }
  if (!r.atomOfKey.empty()) {
    NoteListed(r, key);
    if (!alt.empty()) NoteListed(r, AtomKey(chain, seq, insertion, name, alt));
  }
  return true;
}

// The atoms of the chosen model (by its place among the models, from 1);
// counts the models into model.Parts.
bool ReadAtoms(CifReader& r, RowReader& row) {
  const size_t rows = row.spans ? SIZE_MAX : RowCount(row);
  int ordinal = 0;
  std::string current;
  for (row.row = 0; row.row < rows; ++row.row) {
    if (row.spans && !row.SplitRow()) {
      if (row.irregular) return false;
      break;
    }
    const std::string_view number = row.Text(kModelNumber);
    if (ordinal == 0 || number != current) {
      current.assign(number);
      ++ordinal;
    }
    if (ordinal == r.model.Choice.Model && !ReadAtomRow(r, row)) return false;
  }
  r.model.Parts.Models = ordinal;
  if (r.model.Choice.Model == 1 && ordinal == 0) return true;  // a table without rows
  return ChosenPartExists(r.messages, "model", r.model.Choice.Model, ordinal);
}

// The listed bonds whose two atoms were read; `place` maps the position of
// an atom as read to its position in the atom list (UINT32_MAX: not there).
template <typename Place>
void AddListedBonds(CifReader& r, Place place) {
  std::deque<Atom>& atoms = r.model.CurrentMolecule->AtomList;
  for (const ListedBond& bond : r.bonds) {
    uint32_t a = r.atomOfKey[bond.First], b = r.atomOfKey[bond.Second];
    if (a == UINT32_MAX || b == UINT32_MAX) continue;
    a = place(a);
    b = place(b);
    if (a == UINT32_MAX || b == UINT32_MAX || a == b) continue;
    atoms[a].Flags &= ~Unbonded;
    atoms[b].Flags &= ~Unbonded;
    AddBond(r.model, atoms[a], atoms[b], OrderSingle, r.messages);
  }
}

// The ranges of _struct_conf (helices, turns, strands as DSSP writes them)
// and _struct_sheet_range (strands), named by author chain and number as
// the atoms are.
const std::vector<std::string> kConfTags = {
    "conf_type_id",      "?beg_auth_asym_id",      "?beg_label_asym_id",
    "?beg_auth_seq_id",  "?beg_label_seq_id",      "?pdbx_beg_PDB_ins_code",
    "?end_auth_asym_id", "?end_label_asym_id",     "?end_auth_seq_id",
    "?end_label_seq_id", "?pdbx_end_PDB_ins_code", "?pdbx_PDB_helix_class"};

char InsertionOf(std::string_view text) {
  return text.empty() ? ' ' : text.front();
}

void ListRanges(Model& model, cif::Block& block, const std::string& category, bool sheets) {
  std::vector<std::string> tags = kConfTags;
  if (sheets) tags.front() = "sheet_id";
  cif::Table table = block.find(category, tags);
  if (!table.ok()) return;
  RowReader row = MakeRowReader(table);
  const size_t rows = RowCount(row);
  for (row.row = 0; row.row < rows; ++row.row) {
    StructureRange range;
    range.Kind = sheets ? Structure::Strand : KindOfConfType(row.Text(0), row.Text(11));
    const std::string_view first = row.First(3, 4), last = row.First(8, 9);
    if (range.Kind == Structure::Loop || first.empty() || last.empty()) continue;
    range.Chain.assign(row.First(1, 2));
    range.FirstNumber = IntOfWord(first);
    range.LastNumber = IntOfWord(last);
    range.FirstInsertion = InsertionOf(row.Text(5));
    range.LastInsertion = InsertionOf(row.Text(10));
    model.StructureRanges.push_back(std::move(range));
  }
}

void Fail(MessageSink& messages, std::string_view why) {
  messages.DebugMessage(std::string("mmCIF: ") + std::string(why));
}

int32_t ModelUnitsOfTransformed(double thousandths) {
  constexpr double kLimit = 1e15;
  return ModelUnitsOfThousandths(std::llround(std::clamp(thousandths, -kLimit, kLimit)));
}

// The names gemmi's parser makes of one _pdbx_struct_assembly_gen
// oper_expression ("1", "1,3,5", "(1-60)", "(2,3-8,XY)"; of a product such
// as "(1-60)(61-88)" only the first group), counted the way it walks the
// text without making them. Nullopt when a number of a range passes
// 2147483647: gemmi reads it into an int (overflow), and a range up to
// that limit would make billions of names before any is looked up.
std::optional<uint64_t> OperatorNameCount(const std::string& expr) {
  constexpr uint64_t kLargest = std::numeric_limits<int>::max();
  const auto number = [&](size_t at) -> std::optional<uint64_t> {
    while (at < expr.size() && (expr[at] == ' ' || (expr[at] >= '\t' && expr[at] <= '\r'))) ++at;
    uint64_t n = 0;
    for (; at < expr.size() && IsDigit(expr[at]); ++at)
      if ((n = n * 10 + uint64_t(expr[at] - '0')) > kLargest) return std::nullopt;
    return n;
  };
  uint64_t count = 0;
  size_t start = 0, close = std::string::npos;
  if (!expr.empty() && expr[0] == '(') {
    start = 1;
    close = expr.find(')');
  }
  for (;;) {
    const size_t sep = std::min(expr.find(',', start), close);
    const size_t minus = expr.find('-', start);
    if (minus < sep) {
      const std::optional<uint64_t> low = number(start), high = number(minus + 1);
      if (!low || !high) return std::nullopt;
      if (*high >= *low) count += *high - *low + 1;
    } else {
      ++count;
    }
    if (sep == close || sep >= expr.size()) break;
    start = sep + 1;
  }
  return count;
}

// The copies one assembly generator may make; Atom::Copy numbers them.
constexpr uint64_t kMostCopies = UINT16_MAX;

// Checks every oper_expression before gemmi expands them.
bool OperatorExpressionsAreSafe(MessageSink& messages, cif::Block& block) {
  for (const auto row :
       block.find("_pdbx_struct_assembly_gen.", {"assembly_id", "oper_expression"})) {
    const std::string expr = row.str(1);
    const std::optional<uint64_t> count = OperatorNameCount(expr);
    if (count && *count <= kMostCopies) continue;
    std::string text = "the operator expression " + QuotedName(PrintableText(expr)) +
                       " of assembly " + QuotedName(PrintableText(row.str(0)));
    text += count
                ? " names " + GroupedCount(*count) + " operators, more copies than can be held (" +
                      GroupedCount(kMostCopies) + ")"
                : " holds a number past 2147483647";
    Fail(messages, text);
    return false;
  }
  return true;
}

// The atoms the assembly makes (each generator's subchains times its
// operators): refused before any copy is made when the copies could not be
// numbered or the atoms would not fit in half of the memory this process
// may use.
bool AssemblyFits(CifReader& r, const gemmi::Assembly& assembly) {
  std::unordered_map<std::string, uint64_t> atomsOf;
  for (const std::string& subchain : r.subchainOf) ++atomsOf[subchain];
  uint64_t atoms = 0, copies = 0;
  for (const gemmi::Assembly::Gen& gen : assembly.generators) {
    uint64_t genAtoms = 0;
    for (const std::string& subchain : gen.subchains)
      if (const auto found = atomsOf.find(subchain); found != atomsOf.end())
        genAtoms += found->second;
    atoms += genAtoms * gen.operators.size();
    copies += gen.operators.size();
  }
  const MemoryBudget budget = UsableMemory();
  const uint64_t room = std::min<uint64_t>(budget.Bytes / 2 / sizeof(Atom), UINT32_MAX);
  std::string text = "assembly " + QuotedName(PrintableText(assembly.name)) + " would make " +
                     GroupedCount(atoms) + (atoms == 1 ? " atom" : " atoms") + " in " +
                     GroupedCount(copies) + (copies == 1 ? " copy" : " copies");
  if (copies > kMostCopies) {
    Fail(r.messages, text + ", more copies than can be held (" + GroupedCount(kMostCopies) + ")");
    return false;
  }
  if (atoms > room) {
    Fail(r.messages, text + ", more than " + GroupedCount(room) + " (what fits in half of " +
                         budget.Source + ", " + ByteFigure(budget.Bytes) + ")");
    return false;
  }
  return true;
}

// Replaces the atoms read (the asymmetric unit) by the copies the assembly
// makes: for each generator and each of its operators, the atoms of the
// generator's subchains moved by the operator, as one copy. Listed bonds
// are made within each copy.
bool BuildAssembly(CifReader& r, const gemmi::Assembly& assembly) {
  Model& model = r.model;
  std::deque<Atom> unit;
  unit.swap(model.CurrentMolecule->AtomList);
  model.CurrentMolecule->BondList.clear();
  model.AtomCount = 0;
  model.BondCount = 0;
  model.HasHydrogen = false;
  model.BoxValid = false;
  model.ModelBox = Box{};
  model.Numbers = AtomNumberIndex{};
  std::vector<uint32_t> placeOf(unit.size());
  int copies = 0;
  for (const gemmi::Assembly::Gen& gen : assembly.generators) {
    for (const gemmi::Assembly::Operator& oper : gen.operators) {
      ++copies;  // at most kMostCopies (AssemblyFits)
      // The operator moves Angstrom; positions are held in thousandths.
      gemmi::Transform move = oper.transform;
      move.vec *= 1000.0;
      for (size_t i = 0; i < unit.size(); ++i) {
        placeOf[i] = UINT32_MAX;
        if (!gemmi::in_vector(r.subchainOf[i], gen.subchains)) continue;
        Atom* atom = NewAtom(model, r.messages);
        if (!atom) return false;
        CopyAtomData(*atom, unit[i]);
        const gemmi::Vec3 p = move.apply(r.positionOf[i]);
        atom->X = ModelUnitsOfTransformed(p.x);
        atom->Y = ModelUnitsOfTransformed(p.y);
        atom->Z = ModelUnitsOfTransformed(p.z);
        atom->Copy = static_cast<uint16_t>(copies);
        FinishAtom(model, r.types, *atom);
        placeOf[i] = static_cast<uint32_t>(model.CurrentMolecule->AtomList.size() - 1);
      }
      AddListedBonds(r, [&](uint32_t i) { return placeOf[i]; });
    }
  }
  return true;
}

// The assembly of the file named `name`, or null after a message that lists
// the assemblies there are.
const gemmi::Assembly* FindAssembly(MessageSink& messages,
                                    const std::vector<gemmi::Assembly>& assemblies,
                                    const std::string& name) {
  for (const gemmi::Assembly& a : assemblies)
    if (a.name == name) return &a;
  std::string text = "there is no assembly " + name;
  if (assemblies.empty()) {
    text += ": the file defines none";
  } else {
    text += ": the file defines ";
    for (size_t i = 0; i < assemblies.size(); ++i) text += (i ? ", " : "") + assemblies[i].name;
  }
  messages.DebugMessage(text);
  return nullptr;
}

// Reads the text, with the atom table split here when `split` is given.
// False with `irregular` set when that table turned out not to be plain.
bool ReadText(std::string& text, const AtomTable* split, Model& model, TypeTable& types,
              MessageSink& messages, LoadReport& report, bool& irregular) {
  CifReader r{model, types, messages, {}, {}, {}, {}, {}, {}, false, {}, {}};
  // gemmi's document of the file without the atom table's values, or of
  // all of it.
  cif::Document document;
  {
    std::string rest;
    const std::string* parsed = &text;
    if (split) {
      // The values give way to one row of nulls, so that the loop ends
      // where it ended and what follows it is read as it was.
      rest.reserve(text.size() - (split->ValuesEnd - split->ValuesBegin) + 2 * split->Tags.size() +
                   1);
      rest.append(text, 0, split->ValuesBegin);
      for (size_t i = 0; i < split->Tags.size(); ++i) rest.append(". ");
      rest.append("\n").append(text, split->ValuesEnd, std::string::npos);
      parsed = &rest;
    }
    pegtl::memory_input<> input(parsed->data(), parsed->size(), "input");
    cif::parse_input(document, input);
    cif::check_for_missing_values(document);
    cif::check_for_duplicates(document);
  }
  if (!split) std::string().swap(text);
  if (document.blocks.empty()) {
    Fail(messages, "the file holds no data block");
    return false;
  }
  cif::Block& block = document.blocks.front();
  RowReader atomRows;
  cif::Table atoms = block.find("_atom_site.", kAtomTags);
  if (split) {
    atomRows.text = &text;
    atomRows.spans = split;
    atomRows.next = split->ValuesBegin;
    if (!FindColumns(*split, kAtomTags, atomRows.positions)) {
      Fail(messages, "the file has no _atom_site coordinates");
      return false;
    }
  } else if (atoms.ok()) {
    atomRows = MakeRowReader(atoms);
  } else {
    Fail(messages, "the file has no _atom_site coordinates");
    return false;
  }
  const gemmi::Assembly* assembly = nullptr;
  std::vector<gemmi::Assembly> assemblies;
  if (!model.Choice.Assembly.empty()) {
    if (!OperatorExpressionsAreSafe(messages, block)) return false;
    assemblies = gemmi::impl::read_assemblies(block);
    assembly = FindAssembly(messages, assemblies, model.Choice.Assembly);
    if (!assembly) return false;
    r.forAssembly = true;
  }
  ListBonds(r, block);
  ListRanges(model, block, "_struct_conf.", false);
  ListRanges(model, block, "_struct_sheet_range.", true);
  if (!ReadAtoms(r, atomRows)) {
    irregular = atomRows.irregular;
    return false;
  }
  r.unplaced.Tell(report);
  if (!model.CurrentMolecule) return true;
  if (assembly) return AssemblyFits(r, *assembly) && BuildAssembly(r, *assembly);
  AddListedBonds(r, [](uint32_t i) { return i; });
  return true;
}

}  // namespace

bool ReadCif(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& report) {
  std::string text;
  if (!ReadRest(in, text)) return false;
  try {
    AtomTable split;
    bool irregular = false;
    if (SplitAtomTable(text, split)) {
      // A table that is not plain after all (its values end inside a line,
      // say) shows as irregular rows or as a rest gemmi refuses: gemmi then
      // reads the whole file, and says what is wrong with it.
      try {
        if (ReadText(text, &split, model, types, messages, report, irregular)) return true;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
        irregular = true;
      }
      if (!irregular) return false;
      ResetModel(model);
    }
    return ReadText(text, nullptr, model, types, messages, report, irregular);
  } catch (const std::bad_alloc&) {
    messages.DebugMessage("Memory allocation failed");
    return false;
  } catch (const std::exception& e) {
    Fail(messages, e.what());
    return false;
  }
}

}  // namespace zelto
