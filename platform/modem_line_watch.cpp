#include "platform/modem_line_watch.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A real-time signal of the program's own: nothing else in the program uses
// it, and the standard ones have owners (SIGTERM, SIGINT and SIGHUP end the
// program; the sanitizers take the fault signals).
int wakeSignal()
{
    return SIGRTMIN + 4;
}

void ignoreWake(int)
{ }

void installWakeHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_handler = ignoreWake;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: the blocked call returns EINTR instead of going on.
        action.sa_flags = 0;
        ::sigaction(wakeSignal(), &action, nullptr);
    });
}

// The watch's thread takes the wake signal and the faults that belong to it;
// the program's other signals go to the threads that expect them.
void takeOnlyTheWakeSignal()
{
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int own : {wakeSignal(), SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
        sigdelset(&blocked, own);
    pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
}

class TerminalModemLines final : public ModemLineSource
{
public:
    explicit TerminalModemLines(int fd) : m_fd(fd) { installWakeHandler(); }
    ~TerminalModemLines() override { ::close(m_fd); }
    TerminalModemLines(const TerminalModemLines &) = delete;
    TerminalModemLines &operator=(const TerminalModemLines &) = delete;

    std::optional<ModemLines> lines() override { return readModemLines(m_fd); }

    Wake waitForChange() override
    {
        if (::ioctl(m_fd, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RI) == 0)
            return Wake::Changed;
        // Anything else (EIO from an adapter pulled, a driver without the
        // wait) ends the watch: waiting again would fail again at once.
        return errno == EINTR ? Wake::Interrupted : Wake::Failed;
    }

    void interrupt(std::thread::native_handle_type waiter) override { interruptSystemCall(waiter); }

private:
    int m_fd = -1;
};

} // namespace

std::unique_ptr<ModemLineSource> terminalModemLines(int fd)
{
    // The thread's own descriptor: the port's may be closed, and its number
    // given to another file, while the thread is still in a call on it.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    return std::make_unique<TerminalModemLines>(own);
}

std::optional<ModemLines> readModemLines(int fd)
{
    int bits = 0;
    if (fd < 0 || ::ioctl(fd, TIOCMGET, &bits) != 0)
        return std::nullopt;
    return ModemLines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CD) != 0,
                      (bits & TIOCM_RI) != 0};
}

void interruptSystemCall(std::thread::native_handle_type thread)
{
    installWakeHandler();
    ::pthread_kill(thread, wakeSignal());
}

ModemLineWatch::ModemLineWatch(QObject *parent) : QObject(parent)
{ }

ModemLineWatch::~ModemLineWatch()
{
    stop();
}

bool ModemLineWatch::start(std::unique_ptr<ModemLineSource> source)
{
    stop();
    if (!source)
        return false;
    const std::optional<ModemLines> now = source->lines();
    if (!now)
        return false;
    m_source = std::move(source);
    m_stopping = false;
    m_ended = false;
    m_thread = std::thread([this, last = *now, generation = ++m_generation] {
        takeOnlyTheWakeSignal();
        ModemLines told = last;
        while (!m_stopping.load()) {
            const ModemLineSource::Wake wake = m_source->waitForChange();
            if (m_stopping.load() || wake == ModemLineSource::Wake::Failed)
                break;
            if (wake == ModemLineSource::Wake::Interrupted)
                continue;
            const std::optional<ModemLines> lines = m_source->lines();
            if (!lines)
                break;
            // A wake for a pulse too short to read back tells nothing.
            if (*lines == told)
                continue;
            told = *lines;
            QMetaObject::invokeMethod(
                this, [this, lines = *lines, generation] { tell(lines, generation); }, Qt::QueuedConnection);
        }
        const std::lock_guard<std::mutex> lock(m_endMutex);
        m_ended = true;
        m_endCondition.notify_all();
    });
    return true;
}

void ModemLineWatch::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    // Until the thread has ended: a wake sent between its look at the flag
    // and the start of its wait is lost, the next one is not.
    constexpr std::chrono::milliseconds kResend{5};
    std::unique_lock<std::mutex> lock(m_endMutex);
    while (!m_ended.load()) {
        m_source->interrupt(m_thread.native_handle());
        m_endCondition.wait_for(lock, kResend, [this] { return m_ended.load(); });
    }
    lock.unlock();
    m_thread.join();
    // The source's descriptor closes only now that no call can be on it.
    m_source.reset();
    ++m_generation;
}

void ModemLineWatch::tell(const ModemLines &lines, unsigned generation)
{
    if (generation == m_generation)
        emit changed(lines);
}
