#include "file_dialog/upload.h"

#include "platform/qt_serial_port.h"
#include "tests/support/far_reader.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sample_bytes.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

// The uploads over a pseudo-terminal with the real port and the steady clock.
class TestUploadPty : public QObject
{
    Q_OBJECT

private slots:
    void blockUploadArrivesByteForByte();
    void pacedGapsAtFarEndAreNeverShort();
};

namespace {

// Runs an upload to its end in the event loop.
UploadOutcome runToEnd(Upload &upload)
{
    std::optional<UploadOutcome> outcome;
    QObject::connect(&upload, &Upload::finished, [&](const UploadOutcome &o) { outcome = o; });
    upload.start();
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 60000))
        return UploadOutcome{-1, Failure{Cause::Other, QStringLiteral("did not end")}, false, std::nullopt};
    return *outcome;
}

} // namespace

void TestUploadPty::blockUploadArrivesByteForByte()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QtSerialPort port(pty.devicePath());
    const Result opened = port.setPortOpen(true);
    QVERIFY2(opened, qPrintable(opened.detail()));
    SteadyClock clock;
    SteadyTimer timer;

    const QByteArray file = randomBytes(1 << 20, 20240601);
    FarReader reader(pty.farFd(), file.size(), 30s);
    const std::unique_ptr<Upload> upload = blockUpload(bytesOf(file), {port, clock, timer});
    const UploadOutcome outcome = runToEnd(*upload);

    QVERIFY2(outcome.ok(), qPrintable(outcome.failure ? outcome.failure->detail : QString()));
    QCOMPARE(outcome.sent, file.size());
    const QByteArray received = reader.bytes();
    QCOMPARE(received.size(), file.size());
    QVERIFY(received == file);
}

void TestUploadPty::pacedGapsAtFarEndAreNeverShort()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QtSerialPort port(pty.devicePath());
    const Result opened = port.setPortOpen(true);
    QVERIFY2(opened, qPrintable(opened.detail()));
    SteadyClock clock;
    SteadyTimer timer;

    // 45 bytes take the event loop's turns between them; the bytes of 128
    // and up travel too.
    QByteArray file;
    for (int i = 0; i < 45; ++i)
        file.append(char(0x70 + i * 5));
    const Clock::Duration delay = delayFromField(u"1").value();
    QCOMPARE(delay, Clock::Duration(10ms));

    FarReader reader(pty.farFd(), file.size(), 10s, FarReader::BytesAndArrivals);
    qint64 lastCount = -1;
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<Upload> upload = pacedUpload(byteUnits(bytesOf(file)), delay, {port, clock, timer});
    QObject::connect(upload.get(), &Upload::progress, [&](qint64 count) { lastCount = count; });
    const UploadOutcome outcome = runToEnd(*upload);

    QVERIFY2(outcome.ok(), qPrintable(outcome.failure ? outcome.failure->detail : QString()));
    QCOMPARE(lastCount, 45);
    const QList<Arrival> &arrivals = reader.arrivals();
    QCOMPARE(arrivals.size(), file.size());
    for (qsizetype i = 0; i < arrivals.size(); ++i)
        QCOMPARE(arrivals[i].byte, file[i]);
    // The far end sees each byte a little after it was handed over, and that
    // lag varies: now and then by a few milliseconds for a single byte (the
    // pseudo-terminal hands bytes over through a kernel worker, which waits
    // for the processor like anything else), so a gap between two arrivals
    // can look short although the pause before it was not. What lateness
    // cannot do is make a byte arrive early: byte i is handed over only after
    // i whole pauses since the upload began, so it never arrives sooner than
    // that. Pauses that are all a little short fail at once; the exact length
    // of each pause is checked on a clock of the test's own.
    const auto micros = [](auto d) {
        return QString::number(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    };
    for (qsizetype i = 1; i < arrivals.size(); ++i) {
        const auto since = arrivals[i].at - start;
        QVERIFY2(since >= i * delay,
                 qPrintable(QStringLiteral("byte %1 came %2 us after the start").arg(i).arg(micros(since))));
    }
}

QTEST_GUILESS_MAIN(TestUploadPty)
#include "tst_upload_pty.moc"
