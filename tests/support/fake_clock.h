#pragma once

#include "platform/clock.h"

#include <QList>

// A clock that moves only when asked: each now() advances it by `tick`, and
// sleepFor() advances it by the time slept, which it records.
class FakeClock final : public Clock
{
public:
    Duration now() override
    {
        m_now += tick;
        return m_now;
    }
    void sleepFor(Duration d) override
    {
        sleeps << d;
        m_now += d;
    }

    Duration tick{std::chrono::microseconds(100)};
    QList<Duration> sleeps;

private:
    Duration m_now{};
};
