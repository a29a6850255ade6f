#include "platform/event_pump.h"

#include <QCoreApplication>

#include <chrono>

namespace {

// A block upload on a fast line calls the pump tens of thousands of times a
// second, and each call polls every descriptor the program watches. Events
// that came in less than a millisecond after the last run wait for the next
// call, which the operator cannot tell apart.
constexpr std::chrono::microseconds kMinInterval{1000};

} // namespace

EventPump applicationEventPump()
{
    return [last = std::chrono::steady_clock::time_point{}]() mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < kMinInterval)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        last = std::chrono::steady_clock::now();
    };
}
