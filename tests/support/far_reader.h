#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <thread>

// A byte that came in at the far end, with the moment poll() said it was there.
struct Arrival {
    char byte;
    std::chrono::steady_clock::time_point at;
};

// Reads the far end of a line in a thread of its own, so that the program
// never finds the line full: a pseudo-terminal holds only some kilobytes each
// way. It reads until `count` bytes came, the time is up or the reader goes.
// With arrival times kept, the thread asks for real-time priority where the
// system grants it, so that other load on the machine does not wake it late
// and make a gap look shorter than it was.
class FarReader
{
public:
    enum Keep {
        CountOnly, // counts what came (and its zero bytes), keeps nothing
        Bytes,
        BytesAndArrivals,
    };

    FarReader(int fd, qint64 count, std::chrono::milliseconds timeout, Keep keep = Bytes);
    // Reads whatever comes until the reader goes, counting only.
    explicit FarReader(int fd);
    ~FarReader();
    FarReader(const FarReader &) = delete;
    FarReader &operator=(const FarReader &) = delete;

    // While it reads: how many bytes came so far, and how many were zero.
    qint64 received() const { return m_received; }
    qint64 zeros() const { return m_zeros; }

    // Waits for the reader to finish.
    void finish();
    const QByteArray &bytes();
    const QList<Arrival> &arrivals();

private:
    void run(int fd, qint64 count, std::chrono::milliseconds timeout, Keep keep);

    QByteArray m_bytes;
    QList<Arrival> m_arrivals;
    std::atomic<qint64> m_received{0};
    std::atomic<qint64> m_zeros{0};
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
