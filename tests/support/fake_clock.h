#pragma once

#include "platform/clock.h"

#include <functional>
#include <utility>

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
    // The time now, the clock left where it is.
    Duration current() const { return m_now; }

    Duration tick{std::chrono::microseconds(100)};

private:
    Duration m_now{};
};

// A timer the test fires: start() notes the wait asked for, and fire() moves
// the clock on by that wait (by `late` more, or less when negative) with a
// sleep, and runs the callback, as the event loop would.
class FakeTimer final : public Timer
{
public:
    using Duration = Clock::Duration;

    explicit FakeTimer(Clock &clock) : m_clock(clock) { }

    void start(Duration after, std::function<void()> fire) override
    {
        m_after = after;
        m_fire = std::move(fire);
        ++starts;
    }
    void stop() override { m_fire = nullptr; }

    bool pending() const { return m_fire != nullptr; }
    // The wait the pending start asked for.
    Duration asked() const { return m_after; }
    void fire(Duration late = Duration::zero())
    {
        const std::function<void()> callback = std::exchange(m_fire, nullptr);
        if (!callback)
            return;
        const Duration wait = m_after + late;
        if (wait > Duration::zero())
            m_clock.sleepFor(wait);
        callback();
    }

    int starts = 0;

private:
    Clock &m_clock;
    Duration m_after{};
    std::function<void()> m_fire;
};
