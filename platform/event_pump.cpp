#include "platform/event_pump.h"

#include <QCoreApplication>

EventPump ApplicationEventPump()
{
    return [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
}
