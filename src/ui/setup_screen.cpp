#include "ui/app.h"

// Placeholder until the setup form lands.
namespace keyvora::ui {
void App::setup(const QString&) {
    clear();
}
}  // namespace keyvora::ui
