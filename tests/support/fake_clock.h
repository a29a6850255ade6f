#pragma once

#include "platform/clock.h"

// A clock that moves only when asked: each now() advances it by `tick`, and
// sleepFor() advances it by the time slept.
class FakeClock final : public Clock
{
public:
    Duration now() override
    {
        m_now += tick;
        return m_now;
    }
    void sleepFor(Duration d) override { m_now += d; }

    Duration tick{std::chrono::microseconds(100)};

private:
    Duration m_now{};
};
