// Large molecules for benchmarks: the atoms of a loaded molecule copied on a
// cubic grid, 10 Angstrom between copies, each copy a chain of its own, cut
// at the number of atoms wanted.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

namespace zelto::bench {

// Tiles the atoms of `source` that `keep` takes into `out`, numbered from 1;
// the atoms keep their names and residues, without bonds.
template <class Keep>
void TileAtoms(const Model& source, int64_t wanted, Model& out, MessageSink& messages, Keep keep) {
  std::vector<const Atom*> atoms;
  for (const Atom& atom : source.CurrentMolecule->AtomList)
    if (keep(atom)) atoms.push_back(&atom);
  const Box& box = source.ModelBox;
  const int32_t step[3] = {box.MaxX - box.MinX + 10 * kUnitsPerAngstrom,
                           box.MaxY - box.MinY + 10 * kUnitsPerAngstrom,
                           box.MaxZ - box.MinZ + 10 * kUnitsPerAngstrom};
  const int64_t copies = (wanted + int64_t(atoms.size()) - 1) / int64_t(atoms.size());
  const int side = int(std::ceil(std::cbrt(double(copies))));
  int64_t made = 0;
  for (int64_t copy = 0; copy < copies; ++copy) {
    const uint32_t chain = NameId(out, std::string("C").append(std::to_string(copy)));
    for (const Atom* atom : atoms) {
      if (made == wanted) break;
      Atom* a = NewAtom(out, messages);
      *a = *atom;
      a->X += int32_t(copy % side) * step[0];
      a->Y += int32_t(copy / side % side) * step[1];
      a->Z += int32_t(copy / side / side) * step[2];
      a->AtomName = NameId(out, NameText(source, atom->AtomName));
      a->ResidueName = NameId(out, NameText(source, atom->ResidueName));
      a->Chain = chain;
      a->Number = uint32_t(++made);
    }
  }
  out.AtomCount = int32_t(made);
}

}  // namespace zelto::bench
