#pragma once

namespace keyvora::engine {

/// Source of the current time in seconds on a monotonic scale. Injected so tests set the time.
class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds since an arbitrary fixed origin; never decreases.
    virtual double now() = 0;
};

/// The real clock: std::chrono::steady_clock, unaffected by changes of the system time.
class SteadyClock final : public Clock {
public:
    double now() override;
};

}  // namespace keyvora::engine
