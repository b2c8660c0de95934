// Fuzzes the .ASC template reader with the same text as a sphere and as a
// cylinder template.
#include <cstdint>
#include <string>

#include "scene/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (zelto::TemplateShape shape :
       {zelto::TemplateShape::Sphere, zelto::TemplateShape::Cylinder}) {
    zelto::TemplateReader reader;
    reader.OpenText(text);
    zelto::TemplateStore store;
    const int stage = shape == zelto::TemplateShape::Sphere
                          ? zelto::ParseSphereTemplate(reader, store)
                          : zelto::ParseCylinderTemplate(reader, store);
    if ((stage == 0) != store.Loaded) __builtin_trap();
    zelto::ReleaseTemplate(store);
  }
  return 0;
}
