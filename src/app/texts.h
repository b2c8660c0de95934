// The texts the application shows in its boxes, word for word.
#pragma once

#include <string_view>

namespace zelto {

inline constexpr std::string_view kVersionAlertText =
    "The DLL version doesn't correspond to the program version";
inline constexpr std::string_view kVersionAlertCaption = "DLL error";
inline constexpr std::string_view kLoadFailedText = "Probleme";
inline constexpr std::string_view kMaterialFailedText = "Load Default Failed";
inline constexpr std::string_view kDebugCaption = "Debugger";
// The caption of the one box that tells a load's warnings.
inline constexpr std::string_view kLoadWarningsCaption = "Open Molfile";
// The caption of the box that says a file's type cannot be told.
inline constexpr std::string_view kOpenCaption = "Open Molfile";

}  // namespace zelto
