#include "platform/line_record.h"
#include "tests/support/event_turn.h"
#include "tests/support/files.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(Cause)
Q_DECLARE_METATYPE(LineRecord::Opening)

namespace {

// A file that takes what it is let take: write(2) held until released, then
// failing with `error` once `room` bytes are in (0: never).
class HeldWrites
{
public:
    LineRecord::Options options(qsizetype backlog = LineRecord::kBacklog)
    {
        return {backlog, [this](int fd, const char *bytes, size_t count) -> ssize_t {
                    std::unique_lock lock(m_mutex);
                    ++m_entered;
                    m_changed.notify_all();
                    m_changed.wait(lock, [&] { return m_open; });
                    if (m_error != 0 && m_room <= 0) {
                        errno = m_error;
                        return -1;
                    }
                    if (m_error != 0)
                        count = std::min(count, size_t(m_room));
                    const ssize_t n = ::write(fd, bytes, count);
                    if (n > 0)
                        m_room -= n;
                    return n;
                }};
    }
    void failAfter(qsizetype room, int error)
    {
        const std::lock_guard lock(m_mutex);
        m_room = room;
        m_error = error;
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until the writer has called write(2) at least once.
    bool waitForWrite()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_entered > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_entered = 0;
    qsizetype m_room = 0;
    int m_error = 0;
};

QByteArray pattern(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xFF);
    return out;
}

} // namespace

// The record itself: how it opens a file, and how it stops when the file
// cannot take what comes, always holding an exact beginning of it.
class TestLineRecord : public QObject
{
    Q_OBJECT

private slots:
    void opening_data();
    void opening();
    void failingWriteStopsOnce_data();
    void failingWriteStopsOnce();
    void flushHandsEverythingOver();
    void backlogBoundIsExact();
    void tricklingLineReachesTheFile();
    void secondRecordOnAFileIsRefused();
    void fileThatLosesItsNameIsMadeAgain_data();
    void fileThatLosesItsNameIsMadeAgain();
};

void TestLineRecord::opening_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<LineRecord::Opening>("how");
    QTest::addColumn<Cause>("cause"); // Cause::Other: it opens
    QTest::addColumn<QByteArray>("afterwards");

    QTest::newRow("append") << "kept" << LineRecord::Opening::Append << Cause::Other << QByteArray("old|new");
    QTest::newRow("replace") << "kept" << LineRecord::Opening::Replace << Cause::Other << QByteArray("new");
    QTest::newRow("a new file") << "new" << LineRecord::Opening::Append << Cause::Other << QByteArray("new");
    QTest::newRow("a FIFO") << "fifo" << LineRecord::Opening::Replace << Cause::NotPlainFile << QByteArray();
    QTest::newRow("a folder") << "." << LineRecord::Opening::Append << Cause::CannotOpen << QByteArray();
    QTest::newRow("no folder") << "none/x" << LineRecord::Opening::Append << Cause::CannotOpen
                               << QByteArray();
    QTest::newRow("no name") << "" << LineRecord::Opening::Append << Cause::NoName << QByteArray();
}

void TestLineRecord::opening()
{
    QFETCH(QString, name);
    QFETCH(LineRecord::Opening, how);
    QFETCH(Cause, cause);
    QFETCH(QByteArray, afterwards);
    QTemporaryDir dir;
    put(dir.filePath(QStringLiteral("kept")), "old|");
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);

    ResultOf<std::unique_ptr<LineRecord>> opened = LineRecord::open(path, how);
    if (cause != Cause::Other) {
        QVERIFY(!opened);
        QCOMPARE(opened.cause(), cause);
        // Each failure but a missing name says why: the system's reason, or
        // what stands at the name.
        const bool saysWhy = !opened.detail().isEmpty() || opened.failure().kind != PathKind::Unknown;
        QCOMPARE(saysWhy, cause != Cause::NoName);
        return;
    }
    QVERIFY2(opened, qPrintable(opened.detail()));
    std::unique_ptr<LineRecord> record = std::move(opened).value();
    record->append("new");
    record->stop();
    QCOMPARE(contents(path), afterwards);
    QCOMPARE(record->written(), qint64(3));
    // Nothing is taken after the stop.
    record->append("more");
    QCOMPARE(contents(path), afterwards);
}

void TestLineRecord::failingWriteStopsOnce_data()
{
    QTest::addColumn<int>("error");      // 0: the file keeps up too slowly
    QTest::addColumn<qsizetype>("room"); // what the file takes before the error
    QTest::addColumn<Cause>("cause");
    QTest::newRow("the file's device gone") << EIO << qsizetype(5000) << Cause::CannotWrite;
    QTest::newRow("a full disk at once") << ENOSPC << qsizetype(0) << Cause::CannotWrite;
    QTest::newRow("slower than the line") << 0 << qsizetype(0) << Cause::FellBehind;
}

void TestLineRecord::failingWriteStopsOnce()
{
    QFETCH(int, error);
    QFETCH(qsizetype, room);
    QFETCH(Cause, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record"));
    HeldWrites writes;
    writes.failAfter(room, error);
    constexpr qsizetype kBacklog = 64 * 1024;
    ResultOf<std::unique_ptr<LineRecord>> opened =
        LineRecord::open(path, LineRecord::Opening::Replace, writes.options(kBacklog));
    QVERIFY(opened);
    std::unique_ptr<LineRecord> record = std::move(opened).value();
    QSignalSpy failed(record.get(), &LineRecord::failed);

    // While the file holds the writer up, the line brings more than the
    // record keeps waiting: it stops taking, never the window.
    const QByteArray sent = pattern(3 * kBacklog);
    for (qsizetype at = 0; at < sent.size(); at += 1000)
        record->append(QByteArrayView(sent).sliced(at, std::min<qsizetype>(1000, sent.size() - at)));
    QVERIFY(record->taken() <= kBacklog + 1000);
    writes.release();

    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.size(), 1);
    const Failure failure = failed.first().at(0).value<Failure>();
    const qint64 written = failed.first().at(1).toLongLong();
    QCOMPARE(failure.cause, cause);
    if (error != 0)
        QCOMPARE(failure.detail, QString::fromLocal8Bit(std::strerror(error)));
    QVERIFY(!record->isRunning());
    // The file holds exactly the first `written` bytes.
    const QByteArray held = contents(path);
    QCOMPARE(qint64(held.size()), written);
    QCOMPARE(held, sent.first(held.size()));
    if (error == EIO)
        QCOMPARE(written, qint64(room));
    if (error == 0)
        QCOMPARE(written, record->taken());
    // Told once: neither more bytes nor the stop tell it again.
    record->append("more");
    record->stop();
    // The stop joined the writer: all it can still tell is already posted,
    // and posted events run before the event loop's next turn.
    QVERIFY(eventLoopTurned());
    QCOMPARE(failed.size(), 1);
}

void TestLineRecord::flushHandsEverythingOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record"));
    ResultOf<std::unique_ptr<LineRecord>> opened = LineRecord::open(path, LineRecord::Opening::Replace);
    QVERIFY(opened);
    std::unique_ptr<LineRecord> record = std::move(opened).value();
    const QByteArray sent = pattern(3 * LineRecord::kLargeWrite + 17);
    QByteArray expected;
    for (qsizetype at = 0; at < sent.size(); at += 4093) {
        const QByteArrayView piece =
            QByteArrayView(sent).sliced(at, std::min<qsizetype>(4093, sent.size() - at));
        record->append(piece);
        expected += piece;
        // A flush now and then, between writes of every size.
        if ((at / 4093) % 97 == 0) {
            record->flush();
            QCOMPARE(contents(path), expected);
            QCOMPARE(record->written(), qint64(expected.size()));
        }
    }
    // Without a flush, the writer hands the bytes over itself.
    QTRY_COMPARE(contents(path), sent);
    QVERIFY(record->isRunning());
}

void TestLineRecord::backlogBoundIsExact()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record"));
    HeldWrites writes;
    constexpr qsizetype kBacklog = 1000;
    ResultOf<std::unique_ptr<LineRecord>> opened =
        LineRecord::open(path, LineRecord::Opening::Replace, writes.options(kBacklog));
    QVERIFY(opened);
    std::unique_ptr<LineRecord> record = std::move(opened).value();
    // A check that fails leaves no writer held for the record's stop.
    const auto releaseAtEnd = qScopeGuard([&] { writes.release(); });
    QSignalSpy failed(record.get(), &LineRecord::failed);

    // The writer holds one byte in a write that does not return; behind it
    // the whole backlog may wait, and one byte more stops the record.
    record->append("a");
    QVERIFY(writes.waitForWrite());
    const QByteArray backlog = pattern(kBacklog);
    record->append(backlog);
    QVERIFY(record->isRunning());
    record->append("b");
    QVERIFY(!record->isRunning());
    QCOMPARE(record->taken(), qint64(1 + kBacklog));

    writes.release();
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().at(0).value<Failure>().cause, Cause::FellBehind);
    QCOMPARE(contents(path), "a" + backlog);
}

void TestLineRecord::tricklingLineReachesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record"));
    ResultOf<std::unique_ptr<LineRecord>> opened = LineRecord::open(path, LineRecord::Opening::Replace);
    QVERIFY(opened);
    std::unique_ptr<LineRecord> record = std::move(opened).value();

    // A byte every millisecond or so, far more often than kHandOver and far
    // from a large write: the first bytes reach the file while the line
    // still trickles.
    QByteArray sent;
    QTimer trickle;
    connect(&trickle, &QTimer::timeout, this, [&] {
        const char byte = char('a' + sent.size() % 26);
        sent += byte;
        record->append(QByteArrayView(&byte, 1));
    });
    trickle.start(1);
    QTRY_VERIFY(!contents(path).isEmpty());
    trickle.stop();
    const QByteArray held = contents(path);
    QCOMPARE(held, sent.first(held.size()));
}

void TestLineRecord::secondRecordOnAFileIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record"));
    ResultOf<std::unique_ptr<LineRecord>> first = LineRecord::open(path, LineRecord::Opening::Replace);
    QVERIFY(first);
    first.value()->append("first");
    first.value()->flush();
    // Refused before anything is asked, and when opened either way: the
    // file the first one holds is neither emptied nor added to.
    QCOMPARE(LineRecord::check(path).cause(), Cause::InUse);
    for (const LineRecord::Opening how : {LineRecord::Opening::Replace, LineRecord::Opening::Append}) {
        ResultOf<std::unique_ptr<LineRecord>> second = LineRecord::open(path, how);
        QVERIFY(!second);
        QCOMPARE(second.cause(), Cause::InUse);
    }
    first.value()->append("|more");
    std::move(first).value()->stop();
    QCOMPARE(contents(path), QByteArray("first|more"));
    // Once the first has stopped, the file is free.
    QVERIFY(LineRecord::check(path));
    QVERIFY(LineRecord::open(path, LineRecord::Opening::Append));
}

void TestLineRecord::fileThatLosesItsNameIsMadeAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("atStop");    // the change is found by the stop, not by the writer's look
    QTest::addColumn<QString>("holder"); // the file that holds every byte afterwards; empty: none
    QTest::addColumn<int>("error");      // Removed with this errno; 0: the record goes on
    QTest::newRow("removed") << "remove" << false << "in/record" << 0;
    QTest::newRow("removed just before the stop") << "remove" << true << "in/record" << 0;
    QTest::newRow("renamed") << "rename" << true << "in/renamed" << 0;
    QTest::newRow("linked elsewhere, then removed") << "link and remove" << true << "in/linked" << 0;
    QTest::newRow("folder removed") << "remove folder" << false << "" << ENOENT;
    QTest::newRow("another file at the name") << "replace" << false << "" << EEXIST;
}

void TestLineRecord::fileThatLosesItsNameIsMadeAgain()
{
    QFETCH(QString, change);
    QFETCH(bool, atStop);
    QFETCH(QString, holder);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("in")));
    const QString path = dir.filePath(QStringLiteral("in/record"));
    const QByteArray name = QFile::encodeName(path);
    put(path, "earlier|");
    ResultOf<std::unique_ptr<LineRecord>> opened = LineRecord::open(path, LineRecord::Opening::Append);
    QVERIFY(opened);
    std::unique_ptr<LineRecord> record = std::move(opened).value();
    QSignalSpy recreated(record.get(), &LineRecord::recreated);
    QSignalSpy failed(record.get(), &LineRecord::failed);
    const QByteArray before = pattern(5000);
    record->append(before);
    record->flush();

    if (change == u"remove" || change == u"remove folder" || change == u"replace") {
        QCOMPARE(::unlink(name.constData()), 0);
    } else if (change == u"rename") {
        QCOMPARE(::rename(name.constData(), QFile::encodeName(dir.filePath(holder)).constData()), 0);
    } else {
        QCOMPARE(::link(name.constData(), QFile::encodeName(dir.filePath(holder)).constData()), 0);
        QCOMPARE(::unlink(name.constData()), 0);
    }
    if (change == u"remove folder")
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("in")));
    if (change == u"replace")
        put(path, "theirs");
    const QByteArray after = pattern(7000).sliced(2000);
    record->append(after);
    if (!atStop)
        QVERIFY(error != 0 ? failed.wait(5000) : recreated.wait(5000));
    record->stop();

    QCOMPARE(recreated.size(), holder == u"in/record" ? 1 : 0);
    QCOMPARE(failed.size(), error != 0 ? 1 : 0);
    if (error != 0) {
        const Failure failure = failed.first().at(0).value<Failure>();
        QCOMPARE(failure.cause, Cause::Removed);
        QCOMPARE(failure.detail, QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(contents(path), change == u"replace" ? QByteArray("theirs") : QByteArray("<missing>"));
        return;
    }
    QCOMPARE(contents(dir.filePath(holder)), "earlier|" + before + after);
    QCOMPARE(record->written(), qint64(before.size() + after.size()));
    // A name the record no longer holds is not made again.
    if (holder != u"in/record")
        QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestLineRecord)
#include "tst_line_record.moc"
