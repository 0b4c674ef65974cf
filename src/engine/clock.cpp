#include "engine/clock.h"

#include <chrono>

namespace keyvora::engine {

double SteadyClock::now() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace keyvora::engine
