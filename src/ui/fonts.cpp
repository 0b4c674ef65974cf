#include "ui/fonts.h"

// Placeholder until the bundled font lands.
namespace keyvora::ui {
void install_fonts(const std::filesystem::path&) {}
}  // namespace keyvora::ui
