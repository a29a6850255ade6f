/*
 * Tests the settings store against real files in a temporary folder, and the rule for which device
 * name is worth remembering. A test either saves a RememberedSettings or writes the file's text
 * itself, then loads it through SettingsStore and compares both the values and the text the
 * operator is told. everyValueSet() and kEveryValueFile hold the same settings in two forms, and
 * the table of unusable values changes one entry in each, so the two must be kept in step. Places
 * of windows are judged against the fixed kScreens, not the machine's own screens.
 */
#include "platform/remembered_settings.h"

#include "failure_text/failure_text.h"

#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two screens side by side, as the places are checked against.
const QList<QRect> kScreens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};

// Every value away from its designed start.
RememberedSettings everyValueSet()
{
    // Each value must differ from its designed start and still be accepted on reading. Otherwise a
    // value lost on the way would look the same as one that was kept.
    RememberedSettings v;
    v.device = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    v.line = {{2400, 'E', 7, 2}, FlowControl::RtsCtsXonXoff};
    v.binaryMode = true;
    v.mainWindow = WindowPlace{QPoint(40, 30), QSize(700, 620)};
    // The second screen covers x from 1920 to 3199, so x 2000 lies 80 pixels inside it and outside
    // the first.
    v.dumpWindow = WindowPlace{QPoint(2000, 100), QSize(300, 400)}; // on the second screen
    // An empty QSize stands for a place without a size: the file then has x and y for this window,
    // but no width or height.
    v.fileDialog = WindowPlace{QPoint(-4, 0), QSize()};             // partly off the screen's edge
    v.byteView = WindowPlace{QPoint(100, 200), QSize(900, 500)};
    // The comma matters: QSettings takes an unquoted comma as a list separator, which is why
    // kEveryValueFile has this folder in quotes.
    v.dialogFolder = QStringLiteral("/home/operator/データ, 2024");
    // Full-width digits: the delay is kept as the text that was typed, so it must come back in
    // this form and not as a plain 12.
    v.delay = QStringLiteral("１２");
    v.recordFolder = QStringLiteral("/var/tmp/records");
    return v;
}

// everyValueSet() as one writes it by hand.
const QByteArray kEveryValueFile = "[line]\n"
                                   "device=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n"
                                   "baud=2400\n"
                                   "parity=E\n"
                                   "dataBits=7\n"
                                   "stopBits=2\n"
                                   "flowControl=xon/xoff+rts/cts\n"
                                   "\n"
                                   "[mainWindow]\n"
                                   "binaryMode=true\n"
                                   "x=40\ny=30\nwidth=700\nheight=620\n"
                                   "[dumpWindow]\n"
                                   "x=2000\ny=100\nwidth=300\nheight=400\n"
                                   "[fileDialog]\n"
                                   "x=-4\ny=0\n"
                                   "folder=\"/home/operator/データ, 2024\"\n"
                                   "delay=１２\n"
                                   "[byteView]\n"
                                   "x=100\ny=200\nwidth=900\nheight=500\n"
                                   "[record]\n"
                                   "folder=/var/tmp/records\n";

// The text of a settings file with the line of `key` ("group/name") given
// `text`, or taken out for none; empty when the file has no such key.
QByteArray withKey(const QByteArray &file, const char *key, const char *text)
{
    // "line/baud" becomes the group "[line]" and the line start "baud=". The key must therefore be
    // written without spaces before its equals sign in the file.
    const QList<QByteArray> parts = QByteArray(key).split('/');
    const QByteArray group = '[' + parts[0] + ']';
    const QByteArray name = parts[1] + '=';
    QList<QByteArray> lines = file.split('\n');
    // The group heading last passed. Names such as x, width and folder occur in several groups, so
    // a name alone would not find the right line.
    QByteArray in;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith('[')) {
            in = lines[i];
        } else if (in == group && lines[i].startsWith(name)) {
            // An empty text and no text differ: "" leaves the line "folder=", while nullptr
            // removes the line.
            if (text)
                lines[i] = name + text;
            else
                lines.removeAt(i);
            // Returning at once means only the first match changes, and the index is not used
            // again after removeAt() has shifted the lines.
            return lines.join('\n');
        }
    }
    // unusableValues() checks for this empty result, so a misspelt key in the table fails there
    // instead of testing an unchanged file.
    return {};
}

// What the operator reads on the terminal.
QString told(const QString &path, const RememberedLoad &load)
{
    return rememberedLoadText(path, load);
}

} // namespace

// The settings file: what is written is read back whole; a file that cannot
// be read, or a value that cannot be used, gives the designed value and one
// line to tell.
class TestRememberedSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and before each row of its data, so no row sees
    // the files of another.
    void init();
    void roundTrip();
    void readsAFileWrittenByHand();
    void missingFileIsTheDesignedStart();
    void unreadableFile_data();
    void unreadableFile();
    void unusableValues_data();
    void unusableValues();
    void malformedFileIsReplacedByTheNextSave();
    void saveLeavesOutWhatCannotBeReadBack();
    void saveFailure_data();
    void saveFailure();
    void deviceToRemember_data();
    void deviceToRemember();

private:
    // The korvela folder does not exist after init(). Tests that write the file themselves make it
    // first; the others show what the store does without it.
    QString path() const { return m_dir->filePath(QStringLiteral("korvela/korvela.conf")); }
    // Replacing or destroying the QTemporaryDir removes its folder with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRememberedSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRememberedSettings::roundTrip()
{
    const SettingsStore store(path());
    const RememberedSettings values = everyValueSet();
    QVERIFY(store.save(values));
    RememberedLoad back = store.load(kScreens);
    QVERIFY2(!back.troubled(), qPrintable(told(path(), back)));
    QCOMPARE(back.values, values);
    QCOMPARE(told(path(), back), QString());

    // Written again over itself, with values back at their designed start.
    RememberedSettings fewer;
    // A bare name without a folder is a usable device too, and comes back as it was given.
    fewer.device = QStringLiteral("ttyUSB1");
    // One by one pixel is the smallest size that is not empty; saveLeavesOutWhatCannotBeReadBack()
    // has the other side, a width of 0.
    fewer.mainWindow = WindowPlace{QPoint(0, 0), QSize(1, 1)};
    // The first save left keys for the other windows, the folders and the delay. This one has to
    // take them out, or they would turn up in the values loaded next.
    QVERIFY(store.save(fewer));
    back = store.load(kScreens);
    QVERIFY(!back.troubled());
    QCOMPARE(back.values, fewer);
    // QSettings locks through a file of this name beside its own; none may stay behind after
    // saving.
    QVERIFY(!QFileInfo::exists(path() + QStringLiteral(".lock")));
}

// The file is for people too: the form it is written in, as one would
// write it by hand.
void TestRememberedSettings::readsAFileWrittenByHand()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    // The spelling is loose on purpose of the check: spaces around an equals sign, a small parity
    // letter, capitals in the flow control and in True. All must be read as the plain forms below.
    put(path(),
        "[line]\n"
        "device=/dev/ttyS0\n"
        "baud = 1200\n"
        "parity=o\n"
        "dataBits=7\n"
        "stopBits=1\n"
        "flowControl=XON/XOFF\n"
        "\n"
        "[mainWindow]\n"
        "binaryMode=True\n"
        "x=10\ny=20\nwidth=640\nheight=480\n"
        "[fileDialog]\n"
        "x=30\ny=40\n"
        "delay=0\n"
        "[record]\n"
        "folder=/tmp\n");
    const RememberedLoad load = SettingsStore(path()).load(kScreens);
    QVERIFY2(!load.troubled(), qPrintable(told(path(), load)));
    // Keys the file does not have, such as the dialog's folder and the other two windows, stay at
    // their designed start and are not told as trouble.
    RememberedSettings expected;
    expected.device = QStringLiteral("/dev/ttyS0");
    expected.line = {{1200, 'O', 7, 1}, FlowControl::XonXoff};
    expected.binaryMode = true;
    expected.mainWindow = WindowPlace{QPoint(10, 20), QSize(640, 480)};
    expected.fileDialog = WindowPlace{QPoint(30, 40), QSize()};
    expected.delay = QStringLiteral("0");
    expected.recordFolder = QStringLiteral("/tmp");
    QCOMPARE(load.values, expected);
}

void TestRememberedSettings::missingFileIsTheDesignedStart()
{
    const RememberedLoad load = SettingsStore(path()).load(kScreens);
    QVERIFY(!load.troubled());
    QCOMPARE(load.values, RememberedSettings());
    // Reading makes nothing: no file, no folder.
    QVERIFY(!QFileInfo::exists(QFileInfo(path()).absolutePath()));
}

void TestRememberedSettings::unreadableFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    // Each reason is compared with the end of the message, after the fixed opening that names the
    // file.
    QTest::newRow("a folder at its name") << "folder" << QStringLiteral("フォルダです");
    QTest::newRow("a device at its name") << "device" << QStringLiteral("デバイス");
    QTest::newRow("mode 000") << "mode 000" << QStringLiteral("Permission denied");
    QTest::newRow("too large") << "large" << QStringLiteral("65536 バイトより大きいファイルです");
}

void TestRememberedSettings::unreadableFile()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    if (what == u"folder") {
        QVERIFY(QDir().mkpath(path()));
    } else if (what == u"device") {
        // /dev/null opens and reads as empty, so without a check of what kind of file it is, it
        // would pass for a settings file with nothing in it.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path()));
    } else if (what == u"mode 000") {
        if (::geteuid() == 0)
            QSKIP("root reads a file of mode 000");
        put(path(), "[line]\nbaud=2400\n");
        // No permissions at all, which is mode 000.
        QVERIFY(QFile::setPermissions(path(), {}));
    } else {
        // The two lines take 17 bytes, so the file has 65536 + 17 = 65553 bytes. They are valid by
        // themselves: if the start of the file were used, baud would be 2400.
        put(path(), "[line]\nbaud=2400\n" + QByteArray(64 * 1024, '#'));
    }

    const RememberedLoad load = SettingsStore(path()).load(kScreens);
    QVERIFY(load.unreadable);
    QCOMPARE(load.values, RememberedSettings());
    const QString text = told(path(), load);
    QVERIFY2(text.startsWith(
                 QStringLiteral("設定ファイル %1 を読めないため、設計どおりの設定で始めます").arg(path())),
             qPrintable(text));
    QVERIFY2(text.endsWith(reason), qPrintable(text));
    // The terminal gets a single line, whatever the reason.
    QVERIFY(!text.contains(u'\n'));
}

namespace {

// A value of the file that cannot be used, the designed value it gives, and
// what the operator is told of it.
struct Unusable {
    const char *name;
    // Written "group/name", as withKey() takes it.
    const char *key;
    const char *text; // nullptr: the key is taken out
    // Puts the designed value into a copy of everyValueSet(), leaving the rest as the file says. A
    // lambda without captures converts to this pointer.
    void (*designed)(RememberedSettings &);
    // The complete list in the order it is told, each entry as "group/name=value".
    QStringList refused;
};

// A window's place stands or falls as a whole: one bad number refuses all its keys, and a missing
// one is told with nothing after the equals sign. The second screen starts at 1920 and is 1280
// wide, so x 3200 is the first column beyond it. QSettings turns "@Point(1 2)" into a QPoint,
// which has no plain text to show, hence "@QPoint". It also splits "2,400" into a list, yet the
// operator must be told the text as it stands in the file.
const Unusable kUnusable[] = {
    {"baud not a number",
     "line/baud",
     "abc",
     [](RememberedSettings &v) { v.line.settings.baud = 9600; },
     {"line/baud=abc"}},
    {"baud 0", "line/baud", "0", [](RememberedSettings &v) { v.line.settings.baud = 9600; }, {"line/baud=0"}},
    {"baud negative",
     "line/baud",
     "-2400",
     [](RememberedSettings &v) { v.line.settings.baud = 9600; },
     {"line/baud=-2400"}},
    {"baud with a comma",
     "line/baud",
     "2,400",
     [](RememberedSettings &v) { v.line.settings.baud = 9600; },
     {"line/baud=2,400"}},
    {"parity X",
     "line/parity",
     "X",
     [](RememberedSettings &v) { v.line.settings.parity = 'N'; },
     {"line/parity=X"}},
    {"five data bits",
     "line/dataBits",
     "5",
     [](RememberedSettings &v) { v.line.settings.dataBits = 8; },
     {"line/dataBits=5"}},
    {"stop bits 1.5",
     "line/stopBits",
     "1.5",
     [](RememberedSettings &v) { v.line.settings.stopBits = 1; },
     {"line/stopBits=1.5"}},
    {"flow control unknown",
     "line/flowControl",
     "sometimes",
     [](RememberedSettings &v) { v.line.handshaking = FlowControl::None; },
     {"line/flowControl=sometimes"}},
    {"binary mode yes",
     "mainWindow/binaryMode",
     "yes",
     [](RememberedSettings &v) { v.binaryMode = false; },
     {"mainWindow/binaryMode=yes"}},
    {"a pseudo-terminal by its number",
     "line/device",
     "/dev/pts/3",
     [](RememberedSettings &v) { v.device.clear(); },
     {"line/device=/dev/pts/3"}},
    {"a relative device path",
     "line/device",
     "dev/ttyUSB0",
     [](RememberedSettings &v) { v.device.clear(); },
     {"line/device=dev/ttyUSB0"}},
    {"negative width",
     "mainWindow/width",
     "-700",
     [](RememberedSettings &v) { v.mainWindow.reset(); },
     {"mainWindow/x=40", "mainWindow/y=30", "mainWindow/width=-700", "mainWindow/height=620"}},
    {"a place QSettings reads as a point",
     "mainWindow/x",
     "@Point(1 2)",
     [](RememberedSettings &v) { v.mainWindow.reset(); },
     {"mainWindow/x=@QPoint", "mainWindow/y=30", "mainWindow/width=700", "mainWindow/height=620"}},
    {"a size without its height",
     "dumpWindow/height",
     nullptr,
     [](RememberedSettings &v) { v.dumpWindow.reset(); },
     {"dumpWindow/x=2000", "dumpWindow/y=100", "dumpWindow/width=300", "dumpWindow/height="}},
    {"a place right of every screen",
     "byteView/x",
     "3200",
     [](RememberedSettings &v) { v.byteView.reset(); },
     {"byteView/x=3200", "byteView/y=200", "byteView/width=900", "byteView/height=500"}},
    {"a place above every screen",
     "fileDialog/y",
     "-64",
     [](RememberedSettings &v) { v.fileDialog.reset(); },
     {"fileDialog/x=-4", "fileDialog/y=-64"}},
    {"a delay without a number",
     "fileDialog/delay",
     "abc",
     [](RememberedSettings &v) { v.delay.clear(); },
     {"fileDialog/delay=abc"}},
    {"a delay over a minute",
     "fileDialog/delay",
     "6001",
     [](RememberedSettings &v) { v.delay.clear(); },
     {"fileDialog/delay=6001"}},
    {"a relative folder",
     "fileDialog/folder",
     "data",
     [](RememberedSettings &v) { v.dialogFolder.clear(); },
     {"fileDialog/folder=data"}},
    {"an empty record folder",
     "record/folder",
     "",
     [](RememberedSettings &v) { v.recordFolder.clear(); },
     {"record/folder="}},
};

} // namespace

void TestRememberedSettings::unusableValues_data()
{
    QTest::addColumn<int>("row");
    // A row carries just its index; unusableValues() looks up the entry in the table.
    for (int i = 0; i < int(std::size(kUnusable)); ++i)
        QTest::newRow(kUnusable[i].name) << i;
}

// Each value on its own: the one that cannot be used is as designed, every
// other one as the file says.
void TestRememberedSettings::unusableValues()
{
    QFETCH(int, row);
    const Unusable &unusable = kUnusable[row];
    // The file as the operator's editor leaves it, with the one line of the
    // key changed. (Written by hand, not by the store: QSettings would read
    // again what it wrote itself while the file's size and time stay.)
    const QByteArray edited = withKey(kEveryValueFile, unusable.key, unusable.text);
    // Empty means the key is not in kEveryValueFile, a mistake in the table and not in the store.
    QVERIFY(!edited.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    put(path(), edited);
    const SettingsStore store(path());

    const RememberedLoad load = store.load(kScreens);
    RememberedSettings expected = everyValueSet();
    unusable.designed(expected);
    QCOMPARE(load.values, expected);
    QVERIFY(!load.unreadable);
    QVERIFY(!load.malformed);
    // Exact equality also shows that no good value was refused along with the bad one.
    QCOMPARE(load.refused, unusable.refused);
    const QString text = told(path(), load);
    QCOMPARE(text,
             QStringLiteral("設定ファイル %1 の次の値は使えないため、設計どおりにします: %2")
                 .arg(path(), unusable.refused.join(QStringLiteral(", "))));
}

void TestRememberedSettings::malformedFileIsReplacedByTheNextSave()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    // The group's bracket is never closed, and a later line has bytes that are no text. The baud
    // line between them must not be used either.
    put(path(), "[line\nbaud=2400\n\x01\xff=1\n");
    const SettingsStore store(path());
    const RememberedLoad load = store.load(kScreens);
    QVERIFY(load.malformed);
    QCOMPARE(load.values, RememberedSettings());
    QCOMPARE(told(path(), load),
             QStringLiteral("設定ファイル %1 は設定ファイルの形式ではないため、設計どおりの設定で始めます")
                 .arg(path()));

    // What was malformed must not stop the store from writing, nor leave anything behind that
    // troubles the next load.
    QVERIFY(store.save(everyValueSet()));
    const RememberedLoad back = store.load(kScreens);
    QVERIFY(!back.troubled());
    QCOMPARE(back.values, everyValueSet());
    // The byte 0xff cannot occur in UTF-8, so finding it would mean the old line had been carried
    // over.
    QVERIFY(!contents(path()).contains("\xff"));
}

// A value the program would refuse on reading is not written: the file
// the program writes never makes it tell of its own values.
void TestRememberedSettings::saveLeavesOutWhatCannotBeReadBack()
{
    RememberedSettings values = everyValueSet();
    values.device = QStringLiteral("/dev/pts/7");
    values.line.settings.baud = 0;
    values.line.settings.dataBits = 6;
    values.delay = QStringLiteral("fast");
    values.dialogFolder = QStringLiteral("relative");
    // A width of 0 makes the size unusable, and the point goes with it: the whole place is
    // expected to be gone.
    values.mainWindow = WindowPlace{QPoint(10, 10), QSize(0, 300)};
    const SettingsStore store(path());
    QVERIFY(store.save(values));

    // No screens are given, yet the other places come back, the dump window at x 2000 among them:
    // without screens a position is not refused.
    const RememberedLoad back = store.load({});
    QVERIFY2(!back.troubled(), qPrintable(told(path(), back)));
    RememberedSettings expected = everyValueSet();
    expected.device.clear();
    // Only the baud rate and the data bits fall back; parity E and 2 stop bits from the same group
    // are still written.
    expected.line.settings.baud = 9600;
    expected.line.settings.dataBits = 8;
    expected.delay.clear();
    expected.dialogFolder.clear();
    expected.mainWindow.reset();
    QCOMPARE(back.values, expected);
}

void TestRememberedSettings::saveFailure_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file where its folder would be")
        << "file on the way" << QStringLiteral("Not a directory");
    // For this row the failure carries its cause but no detail.
    QTest::newRow("a folder at its name") << "folder" << QString();
}

void TestRememberedSettings::saveFailure()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    if (what == u"folder")
        QVERIFY(QDir().mkpath(path()));
    else
        put(m_dir->filePath(QStringLiteral("korvela")), "a file");
    // The store cannot make its folder where a plain file has the name, nor put its file where a
    // folder is. Both must come back as a failed Result.
    const Result saved = SettingsStore(path()).save(everyValueSet());
    QVERIFY(!saved);
    QCOMPARE(saved.cause(), Cause::CannotWrite);
    QCOMPARE(saved.detail(), reason);
    const QString text = rememberedSaveFailureText(path(), saved.failure());
    QVERIFY2(text.startsWith(QStringLiteral("設定ファイル %1 に設定を書き込めません").arg(path())),
             qPrintable(text));
}

void TestRememberedSettings::deviceToRemember_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("remembered"); // in the test's folder, "@" for its path

    QTest::newRow("a device by its path") << "/dev/ttyUSB0"
                                          << "/dev/ttyUSB0";
    // Unlike "line" further down, this name is not in the current folder, so it stays a bare name.
    QTest::newRow("a name under /dev") << "ttyS1"
                                       << "ttyS1";
    QTest::newRow("a pseudo-terminal by its number") << "/dev/pts/3"
                                                     << "";
    // Cleaning the path gives /dev/pts/3, so the detour must not get the number past the rule.
    QTest::newRow("the same, cleaned") << "/dev/./pts/../pts/3"
                                       << "";
    // The link's own name is kept, not the numbered terminal it points to.
    QTest::newRow("a link to a pseudo-terminal") << "@/line"
                                                 << "@/line";
    QTest::newRow("a link in the current folder") << "line"
                                                  << "@/line";
    // No folder "sub" is made: the path is shortened as text, without asking the file system.
    QTest::newRow("a relative path") << "./sub/../line"
                                     << "@/line";
    QTest::newRow("none") << ""
                          << "";
}

void TestRememberedSettings::deviceToRemember()
{
    QFETCH(QString, device);
    QFETCH(QString, remembered);
    // The current folder belongs to the whole process, so it is noted here and restored for the
    // tests that follow.
    const QString here = QDir::currentPath();
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/0"), m_dir->filePath(QStringLiteral("line"))));
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The leading colons pick the function under test; inside the class the bare name means this
    // slot.
    const QString got = ::deviceToRemember(device.replace(u'@', m_dir->path()));
    // Restored before the comparison, because a failing QCOMPARE returns from the function at
    // once.
    QVERIFY(QDir::setCurrent(here));
    QCOMPARE(got, remembered.replace(u'@', m_dir->path()));
}

// A QCoreApplication is enough, since QPoint, QSize and QRect belong to Qt Core and no window is
// opened.
QTEST_GUILESS_MAIN(TestRememberedSettings)
#include "tst_remembered_settings.moc"
