// Atom-type names and the element table.
//
// Atoms store the index of a four-character type name; the element follows
// from the first two characters of that name, in the PDB convention that a
// one-letter element sits in the second column (" CA " is carbon, "CA  " is
// calcium). The table of names lives as long as the program and only grows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zelto {

using TypeName = std::array<char, 4>;

constexpr int kMaxTypeNames = 200;
constexpr int kPredefinedTypeNames = 29;
constexpr int kTypeLimit = 200;     // for all readers but PDB
constexpr int kPdbTypeLimit = 199;  // the PDB reader keeps one name in reserve

struct TypeTable {
  TypeTable();  // starts with the predefined PDB names
  std::array<TypeName, kMaxTypeNames> Names{};
  uint8_t TypeCount = 0;
};

// The 29 names every type table starts with.
extern const std::array<TypeName, kPredefinedTypeNames> PdbTypeNames;

// Puts the predefined names back at indexes 0 to 28 and forgets all others.
void InitTypeNames(TypeTable& table);

// The smallest index holding `name`; a new name is added while the table has
// fewer than `limit` names. Empty when the name is new and the table is full.
std::optional<uint8_t> TypeIndexOf(TypeTable& table, const TypeName& name, int limit);

constexpr int kElementCount = 104;  // 0 is the unknown element
constexpr int kHydrogen = 1;
constexpr int kCarbon = 6;

struct ElementInfo {
  char Symbol[3];       // one-letter symbols are followed by a blank
  uint16_t BondRadius;  // model units; used by bond perception
  uint16_t VdwRadius;   // model units; the spacefill radius
  uint16_t Colour;      // index into the material names
};

extern const std::array<ElementInfo, kElementCount> ElementTable;

// Element number 0 to 103 of a four-character type name. A digit before
// an H or D ("1HB ", " 2HG") names a hydrogen.
int ElementOfName(const TypeName& name);
inline int ElementOfName(const char* name) {
  return ElementOfName(TypeName{name[0], name[1], name[2], name[3]});
}

// Spacefill radius in model units. Molecules without any hydrogen get larger
// carbon, nitrogen, oxygen and sulphur spheres, standing in for the missing
// hydrogens.
uint16_t SpacefillRadius(int element, bool hasHydrogen);

}  // namespace zelto
