// The texts the application shows in its boxes, word for word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelto {

// The box shown when libtrivex.so is not the version the program was built
// for: which library, the version found and the one needed ("1.1", "1.2").
inline constexpr std::string_view kVersionAlertCaption = "Trivex library version";
std::string VersionAlertText(uint32_t found, uint32_t needed);
// "1.2" of 0x00010002.
std::string VersionText(uint32_t version);
inline constexpr std::string_view kLoadFailedText = "Probleme";
inline constexpr std::string_view kMaterialFailedText = "Load Default Failed";
inline constexpr std::string_view kDebugCaption = "Debugger";
// The caption of the one box that tells a load's warnings.
inline constexpr std::string_view kLoadWarningsCaption = "Open Molfile";
// The caption of the box that says a file's type cannot be told.
inline constexpr std::string_view kOpenCaption = "Open Molfile";
// The caption of Load Material/View data's own boxes.
inline constexpr std::string_view kMaterialCaption = "Load Material/View data";

}  // namespace zelto
