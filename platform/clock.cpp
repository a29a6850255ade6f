/*
 * Implements the clock and timer on std::chrono's steady clock and a single-shot QTimer, whose
 * timeout needs a running event loop.
 */
#include "platform/clock.h"

#include <algorithm>
#include <thread>
#include <utility>

Clock::Duration SteadyClock::now()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SteadyClock::sleepFor(Duration d)
{
    std::this_thread::sleep_for(d);
}

SteadyTimer::SteadyTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Taken out first: the call may start the timer again.
        const std::function<void()> fire = std::exchange(m_fire, nullptr);
        if (fire)
            fire();
    });
}

void SteadyTimer::start(Clock::Duration after, std::function<void()> fire)
{
    m_fire = std::move(fire);
    // A wait of 1.2 ms becomes 2 ms, so rounding never fires early; a negative wait becomes 0.
    m_timer.start(
        std::max(std::chrono::ceil<std::chrono::milliseconds>(after), std::chrono::milliseconds::zero()));
}

void SteadyTimer::stop()
{
    m_timer.stop();
    // Also frees whatever the pending call captured.
    m_fire = nullptr;
}
