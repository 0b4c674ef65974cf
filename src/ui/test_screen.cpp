#include "ui/app.h"

// Placeholder until the test screen lands.
namespace keyvora::ui {
void App::start(const QString&, const QString&, const QString&, int, const std::optional<QString>&,
                const std::optional<QString>&) {}
void App::typed() {}
void App::beep(bool) {}
void App::update_stats(const engine::Score&) {}
void App::tick() {}
}  // namespace keyvora::ui
