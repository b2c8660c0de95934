// The pieces of a print and the struts that join them, decided before
// meshing: the chains of a complex, its ligands and whatever else does not
// touch the rest would come off the printer as loose parts. Joined by thin
// struts along the shortest links between them (a tree, so no strut more
// than needed), the print is one part; printed apart, each piece is a
// shell of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "print/capsules.h"

namespace zelto {

// Capsules that share an end (a bond and its atoms) or overlap by at least
// the margin (or half their radii, if less) are one piece. Pieces are
// numbered in the order of their first capsule.
struct Pieces {
  std::vector<uint32_t> OfItem;  // the piece of each capsule
  uint32_t Count = 0;
};
Pieces FindPieces(const std::vector<Capsule>& items, double marginMm);

// The struts of radius `radiusMm` that join every piece to the others: for
// as long as pieces are apart, the shortest link between the ends of two
// capsules of pieces not yet joined becomes a strut, from one end to the
// other, each half in the colour of the capsule it leaves (the links of
// the shortest tree between the pieces). Empty for one piece.
std::vector<Capsule> StrutsJoining(const std::vector<Capsule>& items, const Pieces& pieces,
                                   double radiusMm);

// The shortest distance between the axes of two capsules.
double AxisDistance(const Capsule& a, const Capsule& b);

}  // namespace zelto
