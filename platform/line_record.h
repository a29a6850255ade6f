#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A record of the line: every byte handed to it goes to a file, in order,
// and nothing else. The window's thread only copies bytes into a buffer; a
// thread of the record's own writes them in large writes, each byte handed
// to the kernel within kHandOver of its arrival.
//
// A record is exact or it stops. A write that fails (a full disk, the file's
// device gone) ends it, and so does a file that takes bytes more slowly than
// the line brings them, once kBacklog bytes wait: the window is never held
// up and no byte is dropped from the middle. The file then holds the first
// written() bytes, and failed() says so once, on the window's thread.
//
// The record holds a lock on its file for its whole life, so that a second
// record on the same file is refused rather than mixed in. A file removed
// while it is open takes writes that vanish when it closes: the writer looks
// at least every kNameCheck, and at the end, whether the file still has a
// name. One renamed or linked elsewhere goes on where it is now; one with no
// name left is made again at its path with everything it held (recreated()),
// or, where that cannot be done (its folder went too), the record stops
// with Removed.
class LineRecord final : public QObject
{
    Q_OBJECT

public:
    enum class Opening { Append, Replace };

    // The longest a byte waits before it is handed to the kernel.
    static constexpr std::chrono::milliseconds kHandOver{100};
    // A write starts as soon as this much waits, without waiting kHandOver.
    static constexpr qsizetype kLargeWrite = qsizetype(1) << 20;
    // The most that waits for the file before the record stops.
    static constexpr qsizetype kBacklog = qsizetype(32) << 20;
    // How often the writer looks whether the file still has a name.
    static constexpr std::chrono::milliseconds kNameCheck{500};

    // How the record writes; the defaults for the program, others for tests.
    struct Options {
        qsizetype backlog = kBacklog;
        // write(2) or a stand-in with its contract.
        std::function<ssize_t(int fd, const char *bytes, size_t count)> write;
    };

    // Opens `path` for a record: Append adds to what the file holds, Replace
    // empties it first; a missing file is made. Fails CannotOpen with the
    // system's reason, NotPlainFile (a FIFO, socket or device) naming what
    // stands there, or InUse for a file another record holds; nothing is
    // emptied then.
    static ResultOf<std::unique_ptr<LineRecord>> open(const QString &path, Opening how);
    static ResultOf<std::unique_ptr<LineRecord>> open(const QString &path, Opening how, Options options);
    // What open() would refuse of the file that stands at `path`, found
    // without making or changing anything, so that the operator is asked
    // nothing about a file that cannot be recorded into. A missing file
    // passes.
    static Result check(const QString &path);
    // Stops the record.
    ~LineRecord() override;

    QString path() const { return m_path; }

    // Takes bytes in on the window's thread. Nothing is taken once the
    // record has stopped or failed.
    void append(QByteArrayView bytes);
    // Hands everything taken so far to the kernel and has it on the disk
    // (fdatasync) before it returns.
    void flush();
    // As flush(), then closes the file and ends the thread. Takes nothing
    // afterwards.
    void stop();

    // Bytes taken and bytes in the file, since the record started.
    qint64 taken() const { return m_taken; }
    qint64 written() const { return m_written.load(std::memory_order_relaxed); }
    // Taking bytes: neither stopped nor failed.
    bool isRunning() const;

signals:
    // The record stopped itself: CannotWrite with the system's reason,
    // FellBehind, or Removed with the reason the file could not be made
    // again (its bytes went with it). `written`: the bytes written, the
    // first the record took. Raised once, on the window's thread; the record
    // takes nothing more.
    void failed(const Failure &failure, qint64 written);
    // The file lost its name and was made again at path(), holding what the
    // old one held; the record goes on in it. Raised on the window's thread,
    // once each time.
    void recreated();

private:
    LineRecord(QString path, int fd, Options options);
    void run();
    Result writeOut(const QByteArray &bytes);
    // Makes the file again at its path when it has no name left.
    Result keepName();
    // Raises recreated() for each time not told yet, then failed() unless
    // it was raised already; on the window's thread.
    void report();

    const QString m_path;
    int m_fd = -1;
    Options m_options;
    qint64 m_taken = 0;
    std::atomic<qint64> m_written = 0;
    bool m_accepting = true;
    bool m_reported = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // for the writer
    std::condition_variable m_done; // for a flush
    // Under the mutex.
    QByteArray m_pending;
    std::chrono::steady_clock::time_point m_firstPending;
    std::uint64_t m_flushAsked = 0;
    std::uint64_t m_flushDone = 0;
    bool m_stopping = false;
    bool m_overflow = false;
    bool m_finished = false;
    std::optional<Failure> m_failure;
    int m_recreations = 0;

    // The window thread's own.
    int m_toldRecreations = 0;

    // The writer's own.
    QByteArray m_writing;
    std::thread m_thread;
};
