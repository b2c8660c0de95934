// The molecule model: one molecule at a time, its atoms in file order, its
// bonds newest first, the running counters and the bounding box. It holds
// what the file says and nothing of how it is shown: once loaded it is only
// read (a scene is described from it and a style, scene/describe.h).
//
// Coordinates and radii are integers in model units of 1/250 Angstrom.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/elements.h"
#include "model/messages.h"
#include "model/secondary_structure.h"

namespace zelto {

constexpr int kUnitsPerAngstrom = 250;

// Atom flag bits.
constexpr uint8_t IsHydrogen = 0x08;  // element 1 (also deuterium names)
constexpr uint8_t Unbonded = 0x20;    // perception found no bond for it

// Bond flag bits: what the file or perception established.
constexpr uint8_t HydrogenEnd = 0x08;  // perceived, one end is a hydrogen
constexpr uint8_t OrderSingle = 0x10;
constexpr uint8_t OrderDouble = 0x20;
constexpr uint8_t OrderTriple = 0x40;
constexpr uint8_t OrderAromatic = 0x80;

struct Atom {
  int32_t X = 0, Y = 0, Z = 0;  // the file's axes, as every reader stores them
  uint32_t Number = 0;          // serial number as the file gives it
  uint8_t TypeIndex = 0;        // index into the type table
  uint8_t Flags = 0;
  // The copy of a biological assembly the atom belongs to (0 outside
  // assemblies): perception never bonds atoms of different copies.
  uint16_t Copy = 0;
  // What the archive says about the atom (PDB and mmCIF files; other formats
  // leave the defaults). The texts are ids into Model::Names, 0 for none:
  // names, residues and chains repeat, so each distinct text is kept once.
  char InsertionCode = ' ';
  uint32_t AtomName = 0, ResidueName = 0, Chain = 0;
  int32_t ResidueNumber = 0;
  float BFactor = 0.0f, Occupancy = 1.0f;
  // The atom's place in the atom list (0 for the first), set by NewAtom:
  // scenes and per-atom data name atoms by it.
  uint32_t Index = 0;
};

struct Bond {
  Atom* First = nullptr;
  Atom* Second = nullptr;
  uint8_t Flags = 0;
};

// Atom and bond records live in deques: appending and front insertion keep
// every record in place, so bonds may point at atoms and the lists keep
// their orders without links of their own.
struct Molecule {
  std::deque<Atom> AtomList;  // file order
  std::deque<Bond> BondList;  // newest first
};

struct Box {
  int32_t MinX = 0, MinY = 0, MinZ = 0;
  int32_t MaxX = 0, MaxY = 0, MaxZ = 0;
};

// Finds atoms by serial number for file bonds without walking the atom list.
// Atoms are indexed lazily, so a reader must have set an atom's Number before
// it names that atom in a bond.
struct AtomNumberIndex {
  size_t Indexed = 0;                                            // atoms indexed so far
  std::unordered_map<uint32_t, uint32_t> First;                  // number -> first position
  std::unordered_map<uint32_t, std::vector<uint32_t>> Repeated;  // every position, if several
};

// Every distinct archive text of the molecule (atom and residue names, chain
// ids) once; an atom holds ids into it. Id 0 is the empty text.
struct NameTable {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<std::string> Texts{std::string()};
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> Ids;
};

// Which part of a file with several models (PDB, mmCIF) or records (SD,
// MOL2) to read, counted from 1, and the biological assembly to build
// (mmCIF; empty for the unit as the file has it). Set before a load; kept
// by ResetModel. Chosen: the user picked the part (or asked for every part
// in turn), so a reader need not warn that the others are left out.
struct PartChoice {
  int Model = 1;
  int Record = 1;
  std::string Assembly;
  bool Chosen = false;
};

// How many models or records the last file held, as its reader counted
// them (0 where the format has none).
struct PartsFound {
  int Models = 0;
  int Records = 0;
};

struct Model {
  std::unique_ptr<Molecule> CurrentMolecule;  // null: no molecule loaded
  int32_t AtomCount = 0;
  uint32_t BondCount = 0;
  bool HasHydrogen = false;
  Box ModelBox;
  bool BoxValid = false;
  AtomNumberIndex Numbers;
  NameTable Names;
  PartChoice Choice;
  PartsFound Parts;
  // The residues in file order (built at the end of a load) and the helix
  // and strand ranges the file states (secondary_structure.h).
  std::vector<Residue> Residues;
  std::vector<StructureRange> StructureRanges;
};

// Forgets the current molecule and zeroes counters and box.
void ResetModel(Model& model);

// Appends a fresh atom (creating the molecule if there is none), its Index
// its place in the list. Null, after
// "Memory allocation failed", when no record can be had.
Atom* NewAtom(Model& model, MessageSink& messages);

// Adds a bond at the front of the bond list and counts it. Null, after
// "Memory allocation failed", when no record can be had; no bond is added.
Bond* AddBond(Model& model, Atom& first, Atom& second, uint8_t orderFlag, MessageSink& messages);

// Bonds the atoms numbered a and b, as a file lists them. When a number is
// held by several atoms, the list is walked from the front and stops as soon
// as both numbers were seen; the last atom of each number up to there is
// taken. Unknown or negative numbers, a == b, or no molecule: no bond.
void AddFileBond(Model& model, int64_t a, int64_t b, uint8_t orderFlag, MessageSink& messages);

// Completes an atom once the reader filled its fields: hydrogen flag, box, count.
void FinishAtom(Model& model, const TypeTable& types, Atom& atom);
// The same for a reader that already knows the element of the atom's type.
void FinishAtomOfElement(Model& model, Atom& atom, int element);

// The id of `text` in the model's name table, added when new; 0 for an empty
// text. Throws std::bad_alloc when memory runs out.
uint32_t NameId(Model& model, std::string_view text);

// The text of a name id (empty for 0 or an id the table does not hold).
inline std::string_view NameText(const Model& model, uint32_t id) {
  return id < model.Names.Texts.size() ? std::string_view(model.Names.Texts[id])
                                       : std::string_view();
}

// Everything `from` says of its atom, given to `to`, which keeps its own
// place in the list (copying an atom whole would give it the other's Index).
inline void CopyAtomData(Atom& to, const Atom& from) {
  const uint32_t place = to.Index;
  to = from;
  to.Index = place;
}

// True when the atom carries archive data (a PDB or mmCIF atom name).
inline bool HasArchiveData(const Atom& atom) {
  return atom.AtomName != 0;
}

inline int ElementOfAtom(const TypeTable& types, const Atom& atom) {
  return ElementOfName(types.Names[atom.TypeIndex]);
}

}  // namespace zelto
