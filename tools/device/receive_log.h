#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <chrono>
#include <optional>

// What the device heard. Counts and hashes every byte that arrives, lets the
// slow device drop the bytes that come too soon after the last one it
// accepted, and writes each byte with its arrival time to the log file.
class ReceiveLog
{
public:
    explicit ReceiveLog(std::chrono::milliseconds minGap);

    // Starts the log file (truncating it). Without one, the log only counts.
    bool open(const QString &path, QString *error);

    // One read's bytes, all of which arrived at `at` (time since start).
    // Returns the bytes the device accepts.
    QByteArray take(QByteArrayView bytes, std::chrono::nanoseconds at);

    qint64 total() const { return m_total; }
    qint64 dropped() const { return m_dropped; }
    // "total <bytes> sha256 <hex> dropped <n>"
    QByteArray summary() const;
    // Ends the log file with the summary line and flushes it.
    void finish();

private:
    std::chrono::milliseconds m_minGap{0};
    std::optional<std::chrono::nanoseconds> m_lastAccepted;
    qint64 m_total = 0;
    qint64 m_dropped = 0;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QFile m_file;
};
