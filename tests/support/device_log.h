#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>

// What korvela-device logged for one received byte.
struct LoggedByte {
    qint64 micros = 0; // since the device started
    quint8 value = 0;
    bool dropped = false;
};

// Follows korvela-device's log file as it grows: every byte line it has
// written so far ("12.034567 0D", "12.034567 0D dropped"), and its closing
// summary once the device has ended.
class DeviceLog
{
public:
    explicit DeviceLog(QString path) : m_file(std::move(path)) { }

    // Reads what was added since the last call; false if a line is malformed.
    bool update();
    // The bytes logged so far, after reading what was added.
    qsizetype count();

    const QList<LoggedByte> &bytes() const { return m_bytes; }
    QByteArray values() const;
    std::optional<QByteArray> summary() const { return m_summary; }

private:
    bool parse(QByteArrayView line);

    QFile m_file;
    QByteArray m_partial;
    QList<LoggedByte> m_bytes;
    std::optional<QByteArray> m_summary;
};

// The summary line the device ends its log with after receiving `received`,
// `dropped` of them too soon after the one before.
QByteArray summaryOf(const QByteArray &received, int dropped = 0);
