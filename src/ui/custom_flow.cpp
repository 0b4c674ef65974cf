#include "ui/app.h"

// Placeholder until the readers land.
namespace keyvora::ui {
void App::custom() {}
void App::exam() {}
}  // namespace keyvora::ui
