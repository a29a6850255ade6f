#include "app/quit_on_signal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] is watched by the event loop.
int g_wakeFds[2] = {-1, -1};

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // A full pipe already holds a wake-up; losing this one changes nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeFds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

void quitOnSignals(QWidget &mainWindow)
{
    if (g_wakeFds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_wakeFds) != 0)
        return;

    auto *notifier = new QSocketNotifier(g_wakeFds[1], QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [&mainWindow] {
        char bytes[16];
        while (::read(g_wakeFds[1], bytes, sizeof bytes) > 0) { }
        mainWindow.close();
        // Closing ends the event loops that run now. A signal that comes while
        // the program is still starting (a message box about the port, before
        // the main loop runs) would leave the main loop to start afterwards
        // and run on with no window; this ends it once it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}
