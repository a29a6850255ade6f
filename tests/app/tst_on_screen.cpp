#include "app/on_screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What window_probe says of one window.
struct Opened {
    QRect designed; // the designed place and size, with the frame drawn
    QRect frame;    // where the frame went
    bool scrolls = false;
    int designedText = 0;
    int text = 0;
};

QRect rectOf(const QStringList &fields, int from)
{
    return QRect(fields[from].toInt(), fields[from + 1].toInt(), fields[from + 2].toInt(),
                 fields[from + 3].toInt());
}

} // namespace

// Each window opens inside its screen's area for windows: the frame as
// placed for a given area, and the three windows as the program opens them
// on screens of several sizes, frames included.
class TestOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void frameOnScreen_data();
    void frameOnScreen();
    void windowsOpenOnTheScreen_data();
    void windowsOpenOnTheScreen();
};

void TestOnScreen::frameOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");

    const QRect screen(0, 0, 640, 512);
    QTest::newRow("inside: stays") << QRect(87, 99, 454, 400) << screen << QRect(87, 99, 454, 400);
    QTest::newRow("in the far corner: stays")
        << QRect(186, 38, 454, 474) << screen << QRect(186, 38, 454, 474);
    QTest::newRow("off the bottom: moved up") << QRect(87, 99, 454, 474) << screen << QRect(87, 38, 454, 474);
    QTest::newRow("off the right: moved left")
        << QRect(318, 10, 400, 300) << screen << QRect(240, 10, 400, 300);
    QTest::newRow("off the left and top: moved in")
        << QRect(-20, -10, 200, 100) << screen << QRect(0, 0, 200, 100);
    QTest::newRow("beside panels: moved off them")
        << QRect(0, 0, 200, 100) << QRect(48, 24, 592, 488) << QRect(48, 24, 200, 100);
    QTest::newRow("on a second screen")
        << QRect(700, 99, 454, 474) << QRect(640, 0, 1024, 600) << QRect(700, 99, 454, 474);
    QTest::newRow("taller than the area: as tall")
        << QRect(87, 99, 454, 474) << QRect(0, 0, 512, 300) << QRect(58, 0, 454, 300);
    QTest::newRow("larger both ways: the area") << QRect(10, 10, 700, 600) << screen << screen;
    QTest::newRow("no screen: stays") << QRect(87, 99, 454, 474) << QRect() << QRect(87, 99, 454, 474);
}

void TestOnScreen::frameOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QCOMPARE(::frameOnScreen(frame, available), placed);
}

void TestOnScreen::windowsOpenOnTheScreen_data()
{
    QTest::addColumn<QSize>("screen"); // empty: the offscreen platform's own
    QTest::addColumn<QByteArray>("scale");
    QTest::addColumn<QStringList>("scrolling");

    QTest::newRow("the offscreen screen, 800x800") << QSize() << QByteArray("1") << QStringList();
    QTest::newRow("1280x1024 at scale 2") << QSize(1280, 1024) << QByteArray("2") << QStringList();
    QTest::newRow("1280x900 at scale 2") << QSize(1280, 900) << QByteArray("2") << QStringList();
    QTest::newRow("1024x600 at scale 2")
        << QSize(1024, 600) << QByteArray("2") << QStringList{"Form1", "Form3"};
    QTest::newRow("1024x600") << QSize(1024, 600) << QByteArray("1") << QStringList();
}

void TestOnScreen::windowsOpenOnTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QByteArray, scale);
    QFETCH(QStringList, scrolling);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QByteArray platform = "offscreen";
    if (screen.isValid()) {
        // The offscreen platform's screens, from a file of its own.
        const QJsonObject one{{"name", "probe"},
                              {"x", 0},
                              {"y", 0},
                              {"width", screen.width()},
                              {"height", screen.height()},
                              {"logicalDpi", 96},
                              {"logicalBaseDpi", 96},
                              {"dpr", 1}};
        const QString config = folder.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{one}}}).toJson());
        file.close();
        platform += ":configfile=" + QFile::encodeName(config);
    }
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(KORVELA_WINDOW_PROBE_PATH), {});
    QVERIFY(probe.waitForFinished(30000));
    QVERIFY2(probe.exitCode() == 0, probe.readAllStandardError().constData());

    const QStringList lines =
        QString::fromLocal8Bit(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    const QStringList first = lines[0].split(u' ');
    QCOMPARE(first[0], QStringLiteral("screen"));
    const QRect available = rectOf(first, 1);
    if (screen.isValid())
        QCOMPARE(available.size(), screen / scale.toInt());

    for (const QString &line : lines.mid(1)) {
        const QStringList fields = line.split(u' ');
        QCOMPARE(fields.size(), 12);
        const QString name = fields[0];
        const Opened opened{rectOf(fields, 1), rectOf(fields, 5), fields[9] == u'1', fields[10].toInt(),
                            fields[11].toInt()};
        const QByteArray what = line.toLocal8Bit();

        // The whole frame on the screen: at the designed place where that
        // fits, moved in no further than it must, no larger than the area.
        QVERIFY2(available.contains(opened.frame), what.constData());
        QVERIFY2(opened.frame == ::frameOnScreen(opened.designed, available), what.constData());
        QVERIFY2(opened.scrolls == scrolling.contains(name), what.constData());
        // A window that is lower than designed takes it from its text area
        // while the form can give way; past that, the form scrolls, its text
        // area at its least.
        const int lower = opened.designed.height() - opened.frame.height();
        if (!opened.scrolls)
            QVERIFY2(opened.text == opened.designedText - lower, what.constData());
        else if (opened.designedText > 0)
            QVERIFY2(opened.text < opened.designedText, what.constData());
    }
}

QTEST_MAIN(TestOnScreen)
#include "tst_on_screen.moc"
