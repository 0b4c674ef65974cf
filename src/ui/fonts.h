#pragma once

#include <filesystem>

namespace keyvora::ui {

/// Registers the fonts bundled in <resource_dir>/fonts and maps the design's families ("Segoe UI",
/// "Consolas", "Segoe UI Emoji", "Kruti Dev 010") to installed ones where they are missing.
void install_fonts(const std::filesystem::path& resource_dir);

}  // namespace keyvora::ui
