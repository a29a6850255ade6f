#pragma once

#include "platform/serial_port.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Where the watch's thread takes the modem input lines from. lines() and
// waitForChange() run on that thread; interrupt() on the owner's.
class ModemLineSource
{
public:
    enum class Wake { Changed, Interrupted, Failed };

    virtual ~ModemLineSource() = default;
    // The input lines now; nullopt when they cannot be read.
    virtual std::optional<ModemLines> lines() = 0;
    // Blocks until an input line may have changed (Changed), interrupt()
    // ended the wait (Interrupted), or waiting is impossible (Failed).
    virtual Wake waitForChange() = 0;
    // Ends a wait under way in `waiter`. A call that comes just before the
    // wait begins may be lost, so the watch calls it again and again until
    // its thread has ended.
    virtual void interrupt(std::thread::native_handle_type waiter) = 0;
};

// The modem input lines of an open terminal: TIOCMGET and TIOCMIWAIT on a
// descriptor of its own, a duplicate of `fd`, closed with the source.
// nullptr when `fd` cannot be duplicated.
std::unique_ptr<ModemLineSource> terminalModemLines(int fd);

// The modem input lines of the terminal `fd`; nullopt when it has none (a
// pseudo-terminal, something that is no terminal) or they cannot be read.
std::optional<ModemLines> readModemLines(int fd);

// Ends a blocking system call under way in `thread` with EINTR: a signal of
// the program's own, whose handler does nothing and which does not restart
// the call. Lost when `thread` is not in a call yet; send it again then.
void interruptSystemCall(std::thread::native_handle_type thread);

// Tells each change of the modem input lines on the owner's thread, without
// polling: a thread of its own blocks until the line says a line changed.
// A source that fails ends the watch without a word; so does a line that
// went away, whose loss the port hears of itself.
class ModemLineWatch final : public QObject
{
    Q_OBJECT

public:
    explicit ModemLineWatch(QObject *parent = nullptr);
    ~ModemLineWatch() override;

    // Watches `source` from now on (a watch under way is stopped first); its
    // lines now are what the first change is told against. False, and
    // nothing started, when they cannot be read.
    bool start(std::unique_ptr<ModemLineSource> source);
    // Wakes the thread, joins it and lets the source go: no change is told
    // after this returns.
    void stop();
    // The thread runs: started, not stopped and not ended by a failure.
    bool isWatching() const { return m_thread.joinable() && !m_ended.load(); }

signals:
    // Raised once for each change the thread saw, in order.
    void changed(const ModemLines &lines);

private:
    void run(ModemLines last);
    void tell(const ModemLines &lines, unsigned generation);

    std::unique_ptr<ModemLineSource> m_source;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_ended = false;
    std::mutex m_endMutex;
    std::condition_variable m_endCondition;
    // Changes queued by an earlier thread are dropped on arrival.
    unsigned m_generation = 0;
};
