#include "ui/app.h"

// Placeholder until the result box and history screen land.
namespace keyvora::ui {
void App::finish() {}
void App::history() {
    clear();
}
}  // namespace keyvora::ui
