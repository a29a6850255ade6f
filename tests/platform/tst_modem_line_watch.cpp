// The modem-line watch driven by a source of the test's own, whose wait
// blocks until the test changes a line, and by one blocked in a real system
// call.

#include "platform/modem_line_watch.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What the test and the watch's thread share: the lines, the changes still
// to come, and what the wait went through.
struct SharedLines {
    std::mutex mutex;
    std::condition_variable condition;
    ModemLines now;
    std::deque<ModemLines> coming;
    bool waiting = false;
    bool woken = false;
    bool waitFails = false;
    bool readFails = false;
    // Interrupts that arrive just before the wait begins, and are lost.
    int lostWakes = 0;
    int interrupts = 0;
    int waits = 0;

    void change(const ModemLines &lines)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        coming.push_back(lines);
        condition.notify_all();
    }
    // Until the thread waits again with nothing left to take.
    bool awaitIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, 5s, [this] { return waiting && coming.empty(); });
    }
};

// Blocks as TIOCMIWAIT does: until a line changes or an interrupt comes
// while it waits; an interrupt at any other moment is lost, as a signal
// that comes before the call is.
class DoubleSource final : public ModemLineSource
{
public:
    explicit DoubleSource(std::shared_ptr<SharedLines> state) : m_state(std::move(state)) { }

    std::optional<ModemLines> lines() override
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->readFails)
            return std::nullopt;
        return m_state->now;
    }

    Wake waitForChange() override
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        ++m_state->waits;
        m_state->waiting = true;
        m_state->condition.notify_all();
        m_state->condition.wait(
            lock, [this] { return m_state->woken || m_state->waitFails || !m_state->coming.empty(); });
        m_state->waiting = false;
        if (std::exchange(m_state->woken, false))
            return Wake::Interrupted;
        if (m_state->waitFails)
            return Wake::Failed;
        m_state->now = m_state->coming.front();
        m_state->coming.pop_front();
        return Wake::Changed;
    }

    void interrupt(std::thread::native_handle_type) override
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        ++m_state->interrupts;
        if (m_state->lostWakes > 0) {
            --m_state->lostWakes;
            return;
        }
        if (m_state->waiting) {
            m_state->woken = true;
            m_state->condition.notify_all();
        }
    }

private:
    std::shared_ptr<SharedLines> m_state;
};

// Waits in read() on an empty pipe, ended only by the program's wake
// signal; a byte written after a while frees a wait the signal did not end,
// so that the test fails instead of hanging.
class BlockedInCall final : public ModemLineSource
{
public:
    BlockedInCall(int readEnd, std::atomic<bool> &entered, std::atomic<int> &endedBy)
        : m_read(readEnd), m_entered(entered), m_endedBy(endedBy)
    { }

    std::optional<ModemLines> lines() override { return ModemLines{}; }
    Wake waitForChange() override
    {
        m_entered = true;
        char byte = 0;
        const ssize_t n = ::read(m_read, &byte, 1);
        m_endedBy = n < 0 ? errno : 0;
        return n < 0 && errno == EINTR ? Wake::Interrupted : Wake::Failed;
    }
    void interrupt(std::thread::native_handle_type waiter) override { interruptSystemCall(waiter); }

private:
    int m_read;
    std::atomic<bool> &m_entered;
    std::atomic<int> &m_endedBy;
};

constexpr ModemLines kCts{true, false, false, false};
constexpr ModemLines kCtsDsr{true, true, false, false};
constexpr ModemLines kCarrierRing{false, false, true, true};

} // namespace

class TestModemLineWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachChangeToldOnceInOrderOnTheOwnersThread();
    void stopWhileBlockedEndsTheThread_data();
    void stopWhileBlockedEndsTheThread();
    void changeNotYetToldIsDroppedByStop();
    void failingSourceEndsTheWatchQuietly_data();
    void failingSourceEndsTheWatchQuietly();
    void unreadableSourceStartsNothing();
    void wakeSignalEndsABlockedSystemCall();

private:
    bool startWatch();

    std::shared_ptr<SharedLines> m_state;
    std::unique_ptr<ModemLineWatch> m_watch;
};

void TestModemLineWatch::init()
{
    m_state = std::make_shared<SharedLines>();
    m_watch = std::make_unique<ModemLineWatch>();
}

void TestModemLineWatch::cleanup()
{
    m_watch.reset();
    m_state.reset();
}

bool TestModemLineWatch::startWatch()
{
    return m_watch->start(std::make_unique<DoubleSource>(m_state));
}

void TestModemLineWatch::eachChangeToldOnceInOrderOnTheOwnersThread()
{
    QList<ModemLines> told;
    bool elsewhere = false;
    connect(m_watch.get(), &ModemLineWatch::changed, this, [&](const ModemLines &lines) {
        told << lines;
        elsewhere = elsewhere || QThread::currentThread() != thread();
    });
    QVERIFY(startWatch());
    QVERIFY(m_watch->isWatching());
    // The second kCts is a wake with the lines as they were: nothing to tell.
    for (const ModemLines &lines : {kCts, kCts, kCtsDsr, kCarrierRing, ModemLines{}})
        m_state->change(lines);
    QTRY_COMPARE(told.size(), 4);
    QCOMPARE(told, (QList<ModemLines>{kCts, kCtsDsr, kCarrierRing, ModemLines{}}));
    QVERIFY(!elsewhere);
    QVERIFY(m_state->awaitIdle());
    m_watch->stop();
    QVERIFY(!m_watch->isWatching());
    QCOMPARE(told.size(), 4);
}

void TestModemLineWatch::stopWhileBlockedEndsTheThread_data()
{
    QTest::addColumn<int>("lostWakes");
    QTest::newRow("the first wake is heard") << 0;
    // The interrupts come just before the thread enters its wait: only one
    // sent after that ends it.
    QTest::newRow("the first wakes are lost") << 3;
}

void TestModemLineWatch::stopWhileBlockedEndsTheThread()
{
    QFETCH(int, lostWakes);
    QVERIFY(startWatch());
    QVERIFY(m_state->awaitIdle());
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->lostWakes = lostWakes;
    }
    m_watch->stop();
    QVERIFY(!m_watch->isWatching());
    QVERIFY(m_state->interrupts > lostWakes);
    QCOMPARE(m_state->waits, 1);
    // Stopping again, and going, stop nothing more.
    m_watch->stop();
}

void TestModemLineWatch::changeNotYetToldIsDroppedByStop()
{
    QSignalSpy changed(m_watch.get(), &ModemLineWatch::changed);
    QVERIFY(startWatch());
    // The thread has taken the change and queued it; the event loop has not
    // run since.
    m_state->change(kCts);
    QVERIFY(m_state->awaitIdle());
    m_watch->stop();
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);

    // Started again, it tells what changes from the lines as they are then.
    QVERIFY(startWatch());
    m_state->change(kCtsDsr);
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<ModemLines>(), kCtsDsr);
}

void TestModemLineWatch::failingSourceEndsTheWatchQuietly_data()
{
    QTest::addColumn<bool>("waitFails");
    QTest::newRow("the wait fails") << true;
    QTest::newRow("the lines cannot be read after a wake") << false;
}

void TestModemLineWatch::failingSourceEndsTheWatchQuietly()
{
    QFETCH(bool, waitFails);
    QSignalSpy changed(m_watch.get(), &ModemLineWatch::changed);
    QVERIFY(startWatch());
    QVERIFY(m_state->awaitIdle());
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        if (waitFails) {
            m_state->waitFails = true;
        } else {
            m_state->readFails = true;
            m_state->coming.push_back(kCts);
        }
        m_state->condition.notify_all();
    }
    QTRY_VERIFY(!m_watch->isWatching());
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_state->waits, 1);
    m_watch->stop();
    QCOMPARE(m_state->interrupts, 0);
}

void TestModemLineWatch::unreadableSourceStartsNothing()
{
    m_state->readFails = true;
    QVERIFY(!startWatch());
    QVERIFY(!m_watch->isWatching());
    QVERIFY(!m_watch->start(nullptr));
}

void TestModemLineWatch::wakeSignalEndsABlockedSystemCall()
{
    int pipeEnds[2];
    QCOMPARE(::pipe2(pipeEnds, O_CLOEXEC), 0);
    std::atomic<bool> entered = false;
    std::atomic<int> endedBy = -1;
    QVERIFY(m_watch->start(std::make_unique<BlockedInCall>(pipeEnds[0], entered, endedBy)));
    // Should the signal restart the read instead of ending it, this byte
    // ends it after a while, and the read tells that it got data.
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    std::thread rescue([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!stopped.wait_for(lock, 10s, [&] { return done; })) {
            const ssize_t written = ::write(pipeEnds[1], "x", 1);
            Q_UNUSED(written);
        }
    });
    // The thread is about to read or reading: a wake that comes before the
    // read has begun is lost, the next one is not.
    QTRY_VERIFY(entered.load());
    m_watch->stop();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        stopped.notify_all();
    }
    rescue.join();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    QVERIFY(!m_watch->isWatching());
    QCOMPARE(endedBy.load(), EINTR);
}

QTEST_GUILESS_MAIN(TestModemLineWatch)
#include "tst_modem_line_watch.moc"
