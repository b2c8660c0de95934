// Atom-type names and the element table.
//
// An element's number is gemmi's (gemmi::El, in the order of the atomic
// numbers), and a symbol is found with gemmi's find_element; the table here
// holds what this program draws and perceives with for the elements up to
// lawrencium: the symbol as the writers spell it, the bond and spacefill
// radii in model units and the material.
#include "model/elements.h"

#include <gemmi/elem.hpp>

#include "model/scan.h"

namespace zelto {

// Turns four-character atom names into small type indexes and element numbers, and elements into
// radii. A type table starts as a copy of the predefined names and grows at the end, so an index
// that was handed out keeps its name until InitTypeNames runs again. The element is found
// separately, from the first two characters of a name, by searching the symbols of ElementTable.
// The row number found there is the element number, which SpacefillRadius uses to index the same
// table.
const std::array<TypeName, kPredefinedTypeNames> PdbTypeNames = {{
    {' ', 'N', ' ', ' '},  {' ', 'C', 'A', ' '}, {' ', 'C', ' ', ' '}, {' ', 'O', ' ', ' '},
    {' ', 'C', '\\', ' '}, {' ', 'O', 'T', ' '}, {' ', 'S', ' ', ' '}, {' ', 'P', ' ', ' '},
    {' ', 'O', '1', 'P'},  {' ', 'O', '2', 'P'}, {' ', 'O', '5', '*'}, {' ', 'C', '5', '*'},
    {' ', 'C', '4', '*'},  {' ', 'O', '4', '*'}, {' ', 'C', '3', '*'}, {' ', 'O', '3', '*'},
    {' ', 'C', '2', '*'},  {' ', 'O', '2', '*'}, {' ', 'C', '1', '*'}, {' ', 'C', 'A', '2'},
    {' ', 'S', 'G', ' '},  {' ', 'N', '1', ' '}, {' ', 'N', '2', ' '}, {' ', 'N', '3', ' '},
    {' ', 'N', '4', ' '},  {' ', 'N', '6', ' '}, {' ', 'O', '2', ' '}, {' ', 'O', '4', ' '},
    {' ', 'O', '6', ' '},
}};

namespace {

// Every row written out: the table cannot end early with rows of zeros.
constexpr auto kElementRows = std::to_array<ElementInfo>({
    {"  ", 170, 360, 12},  // 0
    {"H ", 80, 275, 4},    // 1
    {"He", 400, 550, 5},   // 2
    {"Li", 170, 305, 14},  // 3
    {"Be", 88, 157, 12},   // 4
    {"B ", 205, 387, 13},  // 5
    {"C ", 170, 387, 0},   // 6
    {"N ", 188, 350, 1},   // 7
    {"O ", 182, 337, 2},   // 8
    {"F ", 180, 325, 6},   // 9
    {"Ne", 280, 505, 12},  // 10
    {"Na", 243, 550, 7},   // 11
    {"Mg", 275, 375, 15},  // 12
    {"Al", 338, 375, 9},   // 13
    {"Si", 300, 550, 6},   // 14
    {"P ", 262, 470, 8},   // 15
    {"S ", 255, 452, 3},   // 16
    {"Cl", 248, 437, 13},  // 17
    {"Ar", 392, 692, 12},  // 18
    {"K ", 332, 597, 12},  // 19
    {"Ca", 248, 487, 9},   // 20
    {"Sc", 360, 330, 12},  // 21
    {"Ti", 368, 487, 9},   // 22
    {"V ", 332, 265, 12},  // 23
    {"Cr", 338, 282, 9},   // 24
    {"Mn", 338, 297, 9},   // 25
    {"Fe", 335, 487, 8},   // 26
    {"Co", 332, 282, 12},  // 27
    {"Ni", 375, 310, 10},  // 28
    {"Cu", 380, 287, 10},  // 29
    {"Zn", 362, 287, 10},  // 30
    {"Ga", 305, 387, 12},  // 31
    {"Ge", 292, 999, 12},  // 32
    {"As", 302, 207, 12},  // 33
    {"Se", 305, 225, 12},  // 34
    {"Br", 302, 437, 10},  // 35
    {"Kr", 400, 475, 12},  // 36
    {"Rb", 368, 662, 12},  // 37
    {"Sr", 280, 505, 12},  // 38
    {"Y ", 445, 402, 12},  // 39
    {"Zr", 390, 355, 12},  // 40
    {"Nb", 370, 332, 12},  // 41
    {"Mo", 368, 437, 12},  // 42
    {"Tc", 338, 450, 12},  // 43
    {"Ru", 350, 300, 12},  // 44
    {"Rh", 362, 305, 12},  // 45
    {"Pd", 375, 360, 12},  // 46
    {"Ag", 398, 387, 9},   // 47
    {"Cd", 422, 437, 12},  // 48
    {"In", 407, 362, 12},  // 49
    {"Sn", 365, 417, 12},  // 50
    {"Sb", 155, 280, 12},  // 51
    {"Te", 175, 315, 12},  // 52
    {"I ", 350, 437, 11},  // 53
    {"Xe", 425, 525, 12},  // 54
    {"Cs", 418, 752, 12},  // 55
    {"Ba", 335, 602, 8},   // 56
    {"La", 255, 457, 12},  // 57
    {"Ce", 258, 465, 12},  // 58
    {"Pr", 225, 405, 12},  // 59
    {"Nd", 248, 447, 12},  // 60
    {"Pm", 245, 440, 12},  // 61
    {"Sm", 240, 435, 12},  // 62
    {"Eu", 273, 490, 12},  // 63
    {"Gd", 235, 422, 12},  // 64
    {"Tb", 230, 415, 12},  // 65
    {"Dy", 228, 407, 12},  // 66
    {"Ho", 222, 402, 12},  // 67
    {"Er", 220, 397, 12},  // 68
    {"Tm", 218, 392, 12},  // 69
    {"Yb", 215, 385, 12},  // 70
    {"Lu", 212, 382, 12},  // 71
    {"Hf", 195, 350, 12},  // 72
    {"Ta", 170, 305, 12},  // 73
    {"W ", 175, 315, 12},  // 74
    {"Re", 180, 325, 12},  // 75
    {"Os", 220, 395, 12},  // 76
    {"Ir", 170, 305, 12},  // 77
    {"Pt", 325, 387, 12},  // 78
    {"Au", 335, 362, 6},   // 79
    {"Hg", 275, 495, 12},  // 80
    {"Tl", 238, 427, 12},  // 81
    {"Pb", 300, 540, 12},  // 82
    {"Bi", 240, 432, 12},  // 83
    {"Po", 168, 302, 12},  // 84
    {"At", 155, 280, 12},  // 85
    {"Rn", 475, 575, 12},  // 86
    {"Fr", 450, 810, 12},  // 87
    {"Ra", 358, 642, 12},  // 88
    {"Ac", 295, 530, 12},  // 89
    {"Th", 255, 460, 12},  // 90
    {"Pa", 222, 400, 12},  // 91
    {"U ", 242, 437, 12},  // 92
    {"Np", 238, 427, 12},  // 93
    {"Pu", 232, 417, 12},  // 94
    {"Am", 230, 415, 12},  // 95
    {"Cm", 228, 412, 12},  // 96
    {"Bk", 225, 410, 12},  // 97
    {"Cf", 222, 407, 12},  // 98
    {"Es", 220, 405, 12},  // 99
    {"Fm", 218, 402, 12},  // 100
    {"Md", 215, 400, 12},  // 101
    {"No", 212, 397, 12},  // 102
    {"Lr", 210, 395, 12},  // 103
});
static_assert(kElementRows.size() == kElementCount, "one row for each element 0 to 103");
static_assert(int(gemmi::El::Lr) == kElementCount - 1, "gemmi numbers the elements as we do");

}  // namespace

const std::array<ElementInfo, kElementCount> ElementTable = kElementRows;

TypeTable::TypeTable() {
  InitTypeNames(*this);
}

void InitTypeNames(TypeTable& table) {
  // Blanks out all slots, not just the count, so no added name lingers behind the predefined ones.
  // Indexes from 29 up that were given out earlier no longer stand for a name.
  table.Names = {};
  for (int i = 0; i < kPredefinedTypeNames; ++i) table.Names[i] = PdbTypeNames[i];
  table.TypeCount = kPredefinedTypeNames;
}

// The comparison is exact, blanks and letter case included, so " CA " and "CA  " get different
// indexes. A known name is found even when the table is full, because the search comes before the
// capacity test.
std::optional<uint8_t> TypeIndexOf(TypeTable& table, const TypeName& name, int limit) {
  for (int i = 0; i < table.TypeCount; ++i) {
    if (table.Names[i] == name) return static_cast<uint8_t>(i);
  }
  // The second test keeps the write below inside Names even if a caller passes a limit above the
  // array size. With 199 names, limit 199 refuses a new name, while limit 200 stores it at index
  // 199.
  if (table.TypeCount >= limit || table.TypeCount >= kMaxTypeNames) return std::nullopt;
  table.Names[table.TypeCount] = name;
  // Returns the count before the increment, which is the slot just filled: the first name added to
  // a fresh table gets 29. The count stops at 200, so it fits in eight bits.
  return table.TypeCount++;
}

namespace {

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

// The element of a symbol of capital letters (c2 NUL for one letter), or 0
// for none of the table's (gemmi knows the elements past it, and deuterium
// as one of its own).
int ElementOfSymbol(char c1, char c2) {
  const char symbol[3] = {c1, c2, '\0'};
  const int element = static_cast<int>(gemmi::find_element(symbol));
  return element < kElementCount ? element : 0;
}

int OneLetterElement(char c) {
  if (c == 'D' || c == 'L') return kHydrogen;  // deuterium, and 'L' as written by old programs
  if (!IsUpper(c)) return 0;
  return ElementOfSymbol(c, '\0');
}

int TwoLetterElement(char c1, char c2) {
  if (c1 == 'L' && c2 == 'W') return 103;  // the old symbol of lawrencium
  if (!IsUpper(c1) || !IsUpper(c2)) return 0;
  return ElementOfSymbol(c1, c2);
}

}  // namespace

int ElementOfName(const TypeName& name) {
  const char c1 = name[0], c2 = name[1];
  if (IsDigit(c1)) return (c2 == 'H' || c2 == 'D') ? kHydrogen : 0;  // "1HB ", "2HG1"
  // CHARMm card files write "1HB" after the blank of a left-justified name.
  if (c1 == ' ' && IsDigit(c2)) return (name[2] == 'H' || name[2] == 'D') ? kHydrogen : 0;
  if (c1 == ' ') return OneLetterElement(c2);
  return TwoLetterElement(c1, c2);
}

uint16_t SpacefillRadius(int element, bool hasHydrogen) {
  // An element outside the table is treated as unknown and gets the radius of row 0, which is 360.
  if (element < 0 || element >= kElementCount) element = 0;
  if (!hasHydrogen) {
    // Carbon grows from 387 to 468, nitrogen from 350 to 375, oxygen from 337 to 350 and sulphur
    // from 452 to 462. Other elements keep their table radius.
    switch (element) {
      case 6:
        return 468;
      case 7:
        return 375;
      case 8:
        return 350;
      case 16:
        return 462;
      default:
        break;
    }
  }
  return ElementTable[element].VdwRadius;
}

}  // namespace zelto
