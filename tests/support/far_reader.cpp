/*
 * Drains a descriptor on its own thread, so that the other side can keep writing while a test does
 * something else. The constructor starts run() and returns once it is about to read; run() polls,
 * reads and publishes its counts through atomics. The byte and arrival containers have no lock, so
 * their accessors join the thread first.
 */
#include "tests/support/far_reader.h"

#include <limits>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

FarReader::FarReader(int fd, qint64 count, std::chrono::milliseconds timeout, Keep keep)
    : m_thread([this, fd, count, timeout, keep] { run(fd, count, timeout, keep); })
{
    while (!m_reading.load())
        std::this_thread::yield();
}

FarReader::FarReader(int fd)
    : FarReader(fd, std::numeric_limits<qint64>::max(), std::chrono::milliseconds::max(), CountOnly)
{ }

FarReader::~FarReader()
{
    // The loop looks at this after each poll of at most 20 ms, so even a reader without a limit
    // can be joined.
    m_stop = true;
    finish();
}

void FarReader::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

const QByteArray &FarReader::bytes()
{
    finish();
    return m_bytes;
}

const QList<Arrival> &FarReader::arrivals()
{
    finish();
    return m_arrivals;
}

void FarReader::run(int fd, qint64 count, std::chrono::milliseconds timeout, Keep keep)
{
    using Clock = std::chrono::steady_clock;
    if (keep == BytesAndArrivals) {
        sched_param priority{};
        priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        m_arrivals.reserve(count);
    }
    if (keep != CountOnly)
        m_bytes.reserve(count);
    // now() plus the largest timeout would overflow, so that case maps to the clock's own maximum.
    const Clock::time_point deadline =
        timeout == std::chrono::milliseconds::max() ? Clock::time_point::max() : Clock::now() + timeout;
    std::vector<char> buffer(1 << 16);
    m_reading = true;
    while (!m_stop && m_received < count && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const auto at = Clock::now();
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        qint64 zeros = 0;
        for (ssize_t i = 0; i < n; ++i)
            zeros += buffer[size_t(i)] == 0;
        m_zeros += zeros;
        if (keep != CountOnly)
            m_bytes.append(buffer.data(), n);
        if (keep == BytesAndArrivals) {
            for (ssize_t i = 0; i < n; ++i)
                m_arrivals << Arrival{buffer[size_t(i)], at};
        }
        // Counted last: whoever sees these bytes in received() finds their zeros already in
        // zeros().
        m_received += n;
    }
}
