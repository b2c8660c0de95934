// The texts of the boxes that are made of numbers.
#include "app/texts.h"

namespace zelto {

std::string VersionText(uint32_t version) {
  return std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF);
}

std::string VersionAlertText(uint32_t found, uint32_t needed) {
  return "The Trivex library (libtrivex.so) is version " + VersionText(found) +
         ", but this version of Zelto needs version " + VersionText(needed) +
         ". Install the libtrivex.so that came with this program.";
}

}  // namespace zelto
