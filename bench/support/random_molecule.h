// A molecule for benchmarks: atoms scattered at 0.1 per cubic Angstrom, the
// density of a protein, in the element mix of a protein with hydrogens.
#pragma once

#include <cmath>
#include <iterator>
#include <random>

#include "model/model.h"

namespace zelto::bench {

inline void BuildRandomMolecule(Model& model, TypeTable& types, MessageSink& messages, int64_t n) {
  const double side = std::cbrt(n / 0.1) * kUnitsPerAngstrom;
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> coord(0, side);
  const TypeName names[] = {{' ', 'C', ' ', ' '},
                            {' ', 'H', ' ', ' '},
                            {' ', 'N', ' ', ' '},
                            {' ', 'O', ' ', ' '},
                            {' ', 'S', ' ', ' '}};
  const int weights[] = {32, 50, 9, 8, 1};
  std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
  uint8_t index[5];
  for (int i = 0; i < 5; ++i) index[i] = *TypeIndexOf(types, names[i], kTypeLimit);
  for (int64_t i = 0; i < n; ++i) {
    Atom* a = NewAtom(model, messages);
    a->X = int32_t(coord(rng)), a->Y = int32_t(coord(rng)), a->Z = int32_t(coord(rng));
    a->Number = uint32_t(i + 1);
    a->TypeIndex = index[pick(rng)];
    FinishAtom(model, types, *a);
  }
}

}  // namespace zelto::bench
