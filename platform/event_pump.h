#pragma once

#include <functional>

// Runs the handlers of every window and serial event waiting at the moment of
// the call, then returns.
using EventPump = std::function<void()>;

// The pump of the running application (QCoreApplication::processEvents).
EventPump applicationEventPump();
