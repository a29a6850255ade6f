#pragma once

#include <chrono>

// A steady clock that never goes back, and a way to sleep on it. The upload
// loops take one, so tests can run them on a clock of their own.
class Clock
{
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    virtual Duration now() = 0;
    virtual void sleepFor(Duration d) = 0;
};

class SteadyClock final : public Clock
{
public:
    Duration now() override;
    void sleepFor(Duration d) override;
};
