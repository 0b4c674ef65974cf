#pragma once

#include "engine/clock.h"

namespace keyvora::ui::test {

/// A clock that moves only when the test says so.
class FakeClock final : public engine::Clock {
public:
    double now() override { return now_; }
    void advance(double seconds) { now_ += seconds; }

private:
    double now_ = 1000.0;  // any fixed origin; not zero, so that "0" is not special
};

}  // namespace keyvora::ui::test
