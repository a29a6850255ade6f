#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

struct termios;

// A pseudo-terminal pair for tests: the program opens devicePath(), the test
// holds the far end, as a device would. Both ends are raw (no echo, no CR/LF
// translation) and are closed by the destructor.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_far >= 0; }
    QString devicePath() const { return m_path; }
    int farFd() const { return m_far; }

    // Writes everything at the far end (waiting while the line is full).
    bool write(const QByteArray &bytes);
    // Reads at the far end until `count` bytes came or `timeout` passed.
    QByteArray read(qsizetype count, std::chrono::milliseconds timeout);
    // Whatever is waiting at the far end now, without waiting.
    QByteArray readAvailable();
    // The line's attributes as the far end sees them.
    bool farAttributes(termios *tio) const;
    // Closes the far end: the program's end sees a hang-up.
    void closeFar();

private:
    int m_far = -1;
    QString m_path;
};
