#pragma once

#include <utility>
#include <vector>

#include "platform/beeper.h"

namespace keyvora::ui::test {

/// Records every tone as (hz, ms) instead of sounding it.
class RecordingBeeper final : public platform::Beeper {
public:
    void beep(int hz, int ms) override { calls.emplace_back(hz, ms); }
    std::vector<std::pair<int, int>> calls;
};

}  // namespace keyvora::ui::test
