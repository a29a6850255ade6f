// The operator's sentence for a port that would not open, from the failures
// the real port gives for paths that lead to no line.

#include "failure_text/open_failure_text.h"
#include "platform/qt_serial_port.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Runs each row's path through a real port and compares the whole sentence made from the failure.
// A row carries a short word or a path, which the test turns into a device before it tries to open
// it.
class TestOpenFailureText : public QObject
{
    Q_OBJECT

private slots:
    void pathThatIsNoLine_data();
    void pathThatIsNoLine();
};

void TestOpenFailureText::pathThatIsNoLine_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected"); // %1: the device, %2: the test's folder
    const QString hint = QStringLiteral("\n\n装置は /dev/ttyUSB0 のようなシリアル回線の名前で指定してください"
                                        " (korvela --list-ports で一覧を表示します)。");
    QTest::newRow("folder") << "folder"
                            << QStringLiteral(
                                   "シリアルポート %1 を開けません: シリアル回線ではなく、フォルダです。") +
            hint;
    QTest::newRow("/dev/null") << "/dev/null"
                               << QStringLiteral("シリアルポート %1 を開けません: シリアル回線ではなく、"
                                                 "端末以外の文字デバイスです。") +
            hint;
    // Unlike the two rows above, this sentence ends without the hint.
    QTest::newRow("link to nothing") << "dangling"
                                     << QStringLiteral(
                                            "シリアルポート %1 を開けません: リンク先 %2/gone がありません");
}

void TestOpenFailureText::pathThatIsNoLine()
{
    QFETCH(QString, what);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "/dev/null" is already a path and is used as it stands; the other two words are replaced
    // below.
    QString device = what;
    if (what == u"folder") {
        device = dir.path();
    } else if (what == u"dangling") {
        device = dir.filePath(QStringLiteral("line"));
        // The link holds the bare name "gone", which resolves against the link's own folder, so
        // the sentence is expected to name %2/gone in full. Nothing creates that target.
        QCOMPARE(::symlink("gone", QFile::encodeName(device).constData()), 0);
    }
    QtSerialPort port(device);
    const Result opened = port.setPortOpen(true);
    QVERIFY(!opened);
    // Both markers are filled in one pass, so a "%2" inside the device path would stay as text.
    QCOMPARE(openFailureText(device, opened.failure()), expected.arg(device, dir.path()));
}

QTEST_GUILESS_MAIN(TestOpenFailureText)
#include "tst_open_failure_text.moc"
