// Which of the chunks the material load copies a .3DS file holds: its first
// material entry and its first viewport layout, found as the library finds
// them (under the main chunk's editor data, each wholly inside the file).
// The library reports only how many it took; this says which, so the
// window can say "1 material and 1 viewport" in words.
#pragma once

#include <string>

namespace zelto {

struct MaterialChunks {
  bool Material = false;  // a material entry (0xAFFF)
  bool Viewport = false;  // a viewport layout (0x7001)
};

// Nothing found when the file cannot be read or is no .3DS file.
MaterialChunks FindMaterialChunks(const std::string& path);

}  // namespace zelto
