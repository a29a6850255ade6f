#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

// A running korvela-device and the path of its line, which it prints alone on
// its first line. Killed when it goes, if it is still running.
class DeviceProcess
{
public:
    DeviceProcess(const QString &program, const QStringList &arguments)
    {
        m_process.start(program, arguments);
        const QDeadlineTimer deadline(std::chrono::seconds(5));
        while (!m_process.canReadLine() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        if (m_process.canReadLine())
            m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    ~DeviceProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    DeviceProcess(const DeviceProcess &) = delete;
    DeviceProcess &operator=(const DeviceProcess &) = delete;

    QString path() const { return m_path; }
    QProcess &process() { return m_process; }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    // SIGTERM, after which the device completes its log and ends with 0.
    bool stop()
    {
        m_process.terminate();
        return m_process.waitForFinished(5000) && m_process.exitStatus() == QProcess::NormalExit &&
            m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_path;
};
