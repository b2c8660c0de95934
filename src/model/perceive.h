// Distance-based bond perception.
//
// When a file lists too few bonds, all of them are replaced by a bond between
// every pair of atoms closer than the sum of their bond radii plus 0.5
// Angstrom, but farther apart than 0.4 Angstrom, and of the same assembly
// copy (Atom::Copy). Atoms left without a bond
// are marked Unbonded so the exporters can leave them out.
#pragma once

#include "model/model.h"

namespace zelto {

constexpr int kBondTolerance = 125;           // 0.5 Angstrom
constexpr int64_t kMinBondDistance2 = 10000;  // (0.4 Angstrom)^2: closer pairs are duplicates

// Replaces all bonds by perceived ones. Bonds are made in the order of the
// all-pairs walk (each atom with every later atom, in list order), so the
// bond list ends up exactly as that walk would leave it; a spatial grid keeps
// the cost linear in the number of atoms.
//
// A pile of atoms that no molecule has (over 64 atoms in one grid cell, or
// an atom with over 32 bonds) gets no bonds at all, every atom stays
// Unbonded, and the message "Too many atoms in one place: bonds not
// perceived: ..." says how many atoms shared one point, what that says of
// the file (coordinate or element columns that look wrong) and what to do.
void PerceiveBonds(Model& model, const TypeTable& types, MessageSink& messages);

// True when q and r are to be bonded: 10000 < d^2 <= reach^2, exactly, for
// any two 32-bit positions.
bool WithinBondReach(const Atom& q, const Atom& r, int32_t reach);

// Bond reach of two atoms: both bond radii plus the tolerance.
int32_t BondReach(const TypeTable& types, const Atom& q, const Atom& r);

// The test of one pair: bonds q and r when they are of one copy and within
// reach.
void TryBond(Model& model, const TypeTable& types, Atom& q, Atom& r, MessageSink& messages);

}  // namespace zelto
