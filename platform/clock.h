#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

// A steady clock that never goes back, and a way to sleep on it. The uploads
// take one, so tests can run them on a clock of their own.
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

// A single-shot timer of the event loop: `fire` runs once, from the event
// loop, `after` from the start or later (a busy event loop makes it late), so
// a caller that needs the time exact reads its clock when it fires. A start
// while one is pending replaces it. The uploads take one, so tests can fire
// it themselves, late or on time.
class Timer
{
public:
    virtual ~Timer() = default;
    virtual void start(Clock::Duration after, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// The event loop's own precise timer, in whole milliseconds rounded up.
class SteadyTimer final : public Timer
{
public:
    SteadyTimer();
    void start(Clock::Duration after, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
