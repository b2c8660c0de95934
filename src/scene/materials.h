// The classic palette: the materials the element colours and the bond
// metals have always named, with their colours. Describe builds each
// scene's material table (scene.h) from it.
//
// Colour index 0 to 15 are the atom materials (an element's colour index
// picks one), 16 to 18 the bond metals (copper, silver, gold). Two indexes
// share a name where the renderer's library has one material for both
// ("Silver", "Gold (light)"); they then share every colour too, so that a
// name stands for one material in every file. Colours are sRGB bytes. The
// diffuse colour of an atom material is the colour of its disc in the
// preview; ambient follows diffuse, as 3D Studio locks them by default.
// Every writer that defines materials (.3ds material chunks, glTF, OBJ,
// 3MF) takes its colours from the scene's table.
#pragma once

#include <array>
#include <cstdint>

#include "scene/options.h"

namespace zelto {

struct Rgb {
  uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct SceneMaterial {
  const char* Name;  // the renderer's material library spells it so
  Rgb Ambient, Diffuse, Specular;
  uint8_t Shininess;  // percent, 0 (matt) to 100 (mirror-like highlight)
};

// The plastics' highlight and shininess, which a colour scheme's materials
// take too.
constexpr Rgb kPlasticHighlight{229, 229, 229};
constexpr uint8_t kPlasticShininess = 40;

constexpr int kAtomMaterialCount = 16;
constexpr int kMaterialCount = 19;  // the atom materials, then the three bond metals
constexpr uint16_t kBondMaterialBase = 16;

// By colour index.
extern const std::array<SceneMaterial, kMaterialCount> SceneMaterials;

// The material of an atom sphere (colour index mod 16) and of the bond
// metal RenderBondMat chooses (copper for any value outside the three).
const SceneMaterial& AtomSceneMaterial(uint16_t colour);
const SceneMaterial& BondSceneMaterial(uint8_t renderBondMat);
// The colour index of that bond metal (16 to 18).
uint16_t BondMaterialIndex(uint8_t renderBondMat);

}  // namespace zelto
