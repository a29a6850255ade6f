/*
 * Forwards time and sleep to the standard library, keeping no state.
 */
#include "platform/clock.h"

#include <thread>

Clock::Duration SteadyClock::now()
{
    // The epoch is unspecified, so only differences mean anything.
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SteadyClock::sleepFor(Duration d)
{
    std::this_thread::sleep_for(d);
}
