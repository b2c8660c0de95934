// The material colours of the classic palette.
#include "scene/materials.h"

namespace zelto {

namespace {

constexpr uint8_t kPlasticShine = kPlasticShininess, kReflectiveShine = 60, kMetalShine = 70;

constexpr SceneMaterial Plastic(const char* name, Rgb colour, uint8_t shine = kPlasticShine) {
  return {name, colour, colour, kPlasticHighlight, shine};
}
constexpr SceneMaterial Metal(const char* name, Rgb colour, Rgb highlight) {
  return {name, colour, colour, highlight, kMetalShine};
}

constexpr SceneMaterial kSilver = Metal("Silver", {128, 128, 144}, {230, 230, 240});
constexpr SceneMaterial kGold = Metal("Gold (light)", {218, 165, 32}, {255, 236, 150});

}  // namespace

const std::array<SceneMaterial, kMaterialCount> SceneMaterials = {{
    Plastic("Black Plstc", {200, 200, 200}),
    Plastic("Blue Plastic", {143, 143, 255}),
    Plastic("Red Plstc", {240, 0, 0}),
    Plastic("Yellow Plstc", {255, 200, 50}),
    Plastic("White Plstc", {255, 255, 255}),
    Plastic("Pink Plstc ref", {255, 192, 203}, kReflectiveShine),
    kGold,
    Metal("Blue Metal", {0, 0, 255}, {170, 170, 255}),
    Plastic("Orange Plastic", {255, 165, 0}),
    kSilver,
    Plastic("Beige plstc ref", {165, 42, 42}, kReflectiveShine),
    Plastic("Purple plstc", {160, 32, 240}),
    Plastic("Pink Plstc", {255, 20, 147}),
    Plastic("Green Plstc", {0, 255, 0}),
    Plastic("Red Plstc Ref", {178, 34, 34}, kReflectiveShine),
    Plastic("Green Plstc Ref", {34, 139, 34}, kReflectiveShine),
    Metal("Copper", {184, 115, 51}, {255, 210, 170}),
    kSilver,
    kGold,
}};

const SceneMaterial& AtomSceneMaterial(uint16_t colour) {
  return SceneMaterials[colour % kAtomMaterialCount];
}

uint16_t BondMaterialIndex(uint8_t renderBondMat) {
  // A setting outside the three bond materials falls back to copper.
  const int bond = renderBondMat <= BondGold ? int{renderBondMat} : int{BondCopper};
  return static_cast<uint16_t>(kBondMaterialBase + bond);
}

const SceneMaterial& BondSceneMaterial(uint8_t renderBondMat) {
  return SceneMaterials[BondMaterialIndex(renderBondMat)];
}

}  // namespace zelto
