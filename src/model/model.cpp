// The molecule model: record creation, file bonds, atom completion.
#include "model/model.h"

#include <algorithm>
#include <new>

namespace zelto {

namespace {

// Builds up one molecule as a reader feeds it. NewAtom appends a blank record, the reader fills
// it, and FinishAtom then adds it to the count, the box and the hydrogen flag. AddFileBond turns
// serial numbers into atoms through a lazily grown index and passes them to AddBond. All state
// sits in the Model, and ResetModel clears the index and name table along with the molecule, since
// both describe its atoms.
Molecule& EnsureMolecule(Model& model) {
  if (!model.CurrentMolecule) model.CurrentMolecule = std::make_unique<Molecule>();
  return *model.CurrentMolecule;
}

// Resumes at Indexed and visits each atom once, so a Number changed afterwards goes unnoticed.
// Atoms numbered 5, 7, 5 give First 5 -> 0 and 7 -> 1, and Repeated 5 -> [0, 2].
void IndexNewAtoms(Model& model) {
  AtomNumberIndex& index = model.Numbers;
  const std::deque<Atom>& atoms = model.CurrentMolecule->AtomList;
  for (; index.Indexed < atoms.size(); ++index.Indexed) {
    const auto position = static_cast<uint32_t>(index.Indexed);
    const uint32_t number = atoms[index.Indexed].Number;
    auto [it, inserted] = index.First.try_emplace(number, position);
    if (inserted) continue;
    std::vector<uint32_t>& all = index.Repeated[number];
    // The first repeat also brings in the position held by First, so the list is complete and
    // ascending, as the binary search needs.
    if (all.empty()) all.push_back(it->second);
    all.push_back(position);
  }
}

// Position of the last atom numbered `number` at or before `stop`.
uint32_t LastAtOrBefore(const AtomNumberIndex& index, uint32_t number, uint32_t stop) {
  auto repeated = index.Repeated.find(number);
  if (repeated == index.Repeated.end()) return index.First.at(number);
  const std::vector<uint32_t>& all = repeated->second;
  // Stepping back one is valid only because callers pass a stop no earlier than the number's first
  // position.
  return *(std::upper_bound(all.begin(), all.end(), stop) - 1);
}

}  // namespace

void ResetModel(Model& model) {
  model.CurrentMolecule.reset();
  model.AtomCount = 0;
  model.BondCount = 0;
  model.HasHydrogen = false;
  model.ModelBox = Box{};
  model.BoxValid = false;
  model.Numbers = AtomNumberIndex{};
  model.Names = NameTable{};
  model.Parts = PartsFound{};
  model.Residues.clear();
  model.StructureRanges.clear();
}

uint32_t NameId(Model& model, std::string_view text) {
  if (text.empty()) return 0;
  NameTable& names = model.Names;
  if (auto found = names.Ids.find(text); found != names.Ids.end()) return found->second;
  const auto id = static_cast<uint32_t>(names.Texts.size());
  names.Texts.emplace_back(text);
  // An id is an index into Texts, so a failed insert takes the text back out and the two
  // containers stay in step.
  try {
    names.Ids.emplace(names.Texts.back(), id);
  } catch (...) {
    names.Texts.pop_back();
    throw;
  }
  return id;
}

Atom* NewAtom(Model& model, MessageSink& messages) {
  try {
    std::deque<Atom>& atoms = EnsureMolecule(model).AtomList;
    Atom& atom = atoms.emplace_back();
    atom.Index = static_cast<uint32_t>(atoms.size() - 1);
    return &atom;
  } catch (const std::bad_alloc&) {
    messages.DebugMessage(kNoMemoryText);
    return nullptr;
  }
}

Bond* AddBond(Model& model, Atom& first, Atom& second, uint8_t orderFlag, MessageSink& messages) {
  try {
    Bond& bond = EnsureMolecule(model).BondList.emplace_front();
    bond.First = &first;
    bond.Second = &second;
    bond.Flags = orderFlag;
    ++model.BondCount;
    return &bond;
  } catch (const std::bad_alloc&) {
    messages.DebugMessage(kNoMemoryText);
    return nullptr;
  }
}

void AddFileBond(Model& model, int64_t a, int64_t b, uint8_t orderFlag, MessageSink& messages) {
  if (a == b || !model.CurrentMolecule) return;
  // Checked before narrowing: 4294967296 would otherwise wrap to atom number 0.
  if (a < 0 || b < 0 || a > UINT32_MAX || b > UINT32_MAX) return;
  IndexNewAtoms(model);
  const AtomNumberIndex& index = model.Numbers;
  const auto na = static_cast<uint32_t>(a), nb = static_cast<uint32_t>(b);
  auto firstA = index.First.find(na), firstB = index.First.find(nb);
  if (firstA == index.First.end() || firstB == index.First.end()) return;

  // The walk from the front stops at the first atom that completes the pair.
  const uint32_t stop = std::max(firstA->second, firstB->second);
  std::deque<Atom>& atoms = model.CurrentMolecule->AtomList;
  Atom& first = atoms[LastAtOrBefore(index, na, stop)];
  Atom& second = atoms[LastAtOrBefore(index, nb, stop)];
  first.Flags &= ~Unbonded;
  second.Flags &= ~Unbonded;
  AddBond(model, first, second, orderFlag, messages);
}

void FinishAtom(Model& model, const TypeTable& types, Atom& atom) {
  FinishAtomOfElement(model, atom, ElementOfAtom(types, atom));
}

void FinishAtomOfElement(Model& model, Atom& atom, int element) {
  if (element == kHydrogen) {
    atom.Flags |= IsHydrogen;
    model.HasHydrogen = true;
  }
  Box& box = model.ModelBox;
  if (!model.BoxValid) {
    // Starting both ends at the first atom keeps Min <= Max, so a coordinate can pass only one end
    // and else-if suffices below.
    box = Box{atom.X, atom.Y, atom.Z, atom.X, atom.Y, atom.Z};
    model.BoxValid = true;
  } else {
    if (atom.X < box.MinX)
      box.MinX = atom.X;
    else if (atom.X > box.MaxX)
      box.MaxX = atom.X;
    if (atom.Y < box.MinY)
      box.MinY = atom.Y;
    else if (atom.Y > box.MaxY)
      box.MaxY = atom.Y;
    if (atom.Z < box.MinZ)
      box.MinZ = atom.Z;
    else if (atom.Z > box.MaxZ)
      box.MaxZ = atom.Z;
  }
  ++model.AtomCount;
}

}  // namespace zelto
