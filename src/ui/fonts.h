#pragma once
// Fonts on systems that lack the Windows families the look is designed with.

#include <filesystem>

namespace keyvora::ui {

/// The family of the bundled free stand-in for "Kruti Dev 010" (resources/fonts/).
inline constexpr char KRUTI_STAND_IN_FAMILY[] = "Keyvora Kruti";

/// Registers the fonts bundled in <resource_dir>/fonts and maps the design's families to
/// installed ones: "Segoe UI" -> Noto Sans, Noto Color Emoji, DejaVu Sans; "Consolas" -> DejaVu
/// Sans Mono, Noto Sans Mono; "Segoe UI Emoji" -> Noto Color Emoji, Noto Sans (not on Windows,
/// where the real families exist); "Kruti Dev 010" -> KRUTI_STAND_IN_FAMILY on every system
/// where no real "Kruti Dev 010" is installed. A missing or unreadable bundled font is reported
/// on the warning stream and otherwise ignored.
void install_fonts(const std::filesystem::path& resource_dir);

}  // namespace keyvora::ui
