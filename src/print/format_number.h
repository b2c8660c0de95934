// Numbers as the print messages show them: millimetres with at most two
// decimals and no trailing zeros, counts with thousands separators.
#pragma once

#include <cstdint>
#include <string>

namespace zelto {

std::string FormatMm(double mm);
std::string FormatCount(uint64_t count);

}  // namespace zelto
