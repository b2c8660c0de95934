// The mmCIF (PDBx) reader: gemmi parses the file; the atoms of one model
// come from its _atom_site table (first alternate location of each atom),
// covalent bonds from _struct_conn. A biological assembly is built with
// gemmi from _pdbx_struct_assembly_gen: each copy is its own set of atoms
// (Atom::Copy), so perception never bonds two copies.
//
// The whole (decompressed) input is read into memory first: gemmi's parser
// works on a buffer, and the input scanner has already taken care of gzip
// and standard input.
#include <cmath>
#include <exception>
#include <gemmi/assembly.hpp>
#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/readers.h"

namespace zelto {

namespace {

namespace cif = gemmi::cif;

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

// The value of a column in one row, unquoted; empty when the column is
// missing or the value is null.
struct RowReader {
  const cif::Loop* loop = nullptr;  // null: the table is a set of pairs
  cif::Table* table = nullptr;
  std::vector<int> positions;
  size_t row = 0;

  std::string_view Raw(int column) const {
    const int pos = positions[size_t(column)];
    if (pos < 0) return {};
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
bool ReadAtoms(CifReader& r, cif::Table& table) {
  RowReader row = MakeRowReader(table);
  const size_t rows = RowCount(row);
  int ordinal = 0;
  std::string current;
  for (row.row = 0; row.row < rows; ++row.row) {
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

void Fail(MessageSink& messages, std::string_view why) {
  messages.DebugMessage(std::string("mmCIF: ") + std::string(why));
}

int32_t ModelUnitsOfTransformed(double thousandths) {
  constexpr double kLimit = 1e15;
  return ModelUnitsOfThousandths(std::llround(std::clamp(thousandths, -kLimit, kLimit)));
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
      if (copies == UINT16_MAX) {
        Fail(r.messages, "the assembly has more copies than can be held");
        return false;
      }
      ++copies;
      // The operator moves Angstrom; positions are held in thousandths.
      gemmi::Transform move = oper.transform;
      move.vec *= 1000.0;
      for (size_t i = 0; i < unit.size(); ++i) {
        placeOf[i] = UINT32_MAX;
        if (!gemmi::in_vector(r.subchainOf[i], gen.subchains)) continue;
        Atom* atom = NewAtom(model, r.messages);
        if (!atom) return false;
        *atom = unit[i];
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

}  // namespace

bool ReadCif(InputScanner& in, Model& model, TypeTable& types, MessageSink& messages,
             LoadReport& /*report*/) {
  std::string text;
  if (!ReadRest(in, text)) return false;
  CifReader r{model, types, messages, {}, {}, {}, {}, {}, {}, false, {}, {}};
  try {
    cif::Document document = cif::read_memory(text.data(), text.size(), "input");
    std::string().swap(text);
    if (document.blocks.empty()) {
      Fail(messages, "the file holds no data block");
      return false;
    }
    cif::Block& block = document.blocks.front();
    cif::Table atoms = block.find("_atom_site.", kAtomTags);
    if (!atoms.ok()) {
      Fail(messages, "the file has no _atom_site coordinates");
      return false;
    }
    const gemmi::Assembly* assembly = nullptr;
    std::vector<gemmi::Assembly> assemblies;
    if (!model.Choice.Assembly.empty()) {
      assemblies = gemmi::impl::read_assemblies(block);
      assembly = FindAssembly(messages, assemblies, model.Choice.Assembly);
      if (!assembly) return false;
      r.forAssembly = true;
    }
    ListBonds(r, block);
    if (!ReadAtoms(r, atoms)) return false;
    if (!model.CurrentMolecule) return true;
    if (assembly) return BuildAssembly(r, *assembly);
    AddListedBonds(r, [](uint32_t i) { return i; });
  } catch (const std::bad_alloc&) {
    messages.DebugMessage("Memory allocation failed");
    return false;
  } catch (const std::exception& e) {
    Fail(messages, e.what());
    return false;
  }
  return true;
}

}  // namespace zelto
