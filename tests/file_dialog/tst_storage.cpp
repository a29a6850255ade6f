/*
 * Runs text saves, capture saves and text loads against real files in a temporary folder, and
 * judges them by what is on disk afterwards and by what the operator is told. The helpers at the
 * top turn each outcome into the operator's text, so an empty string means success and a failed
 * comparison prints the message itself. The folder and the recording notifier are shared by the
 * tests and renewed before each data row, so no row sees the files or messages of another. Checks
 * of the whole folder listing also catch files that a refused save might leave behind.
 */
#include "file_dialog/storage.h"

#include "failure_text/failure_text.h"

#include "tests/support/files.h"
#include "tests/support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the operator is told of a save or a load: empty when it succeeded.
QString told(const QString &path, const Result &result)
{
    return result ? QString() : fileFailureText(path, result.failure());
}

QString savedText(const QString &path, const QString &text)
{
    return told(path, saveText(path, text));
}

QString savedCapture(const QString &path, const QByteArray &captured, Notifier &notifier)
{
    return told(path, saveCapture(path, captured, notifier));
}

// An empty text does not mean failure, as an empty file loads as one too; only error tells the two
// apart.
struct Loaded {
    QString text;
    QString error;
};

Loaded loadAndTell(const QString &path, Notifier &notifier)
{
    ResultOf<QString> loaded = loadText(path, notifier);
    if (!loaded)
        return {QString(), told(path, loaded.result())};
    // value() is called on an rvalue, so the text can be moved out of the local result, which is
    // not used again.
    return {std::move(loaded).value(), QString()};
}

} // namespace

// Qt Test runs each private slot as a test, and first calls the slot of the same name ending in
// _data, if there is one, to fill its table. QFETCH finds a column by its name and needs the exact
// type given to addColumn.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void textRoundTripInCodePage932();
    void saveReplacesLongerFile();
    void unmappableCharactersRefusedWhole_data();
    void unmappableCharactersRefusedWhole();
    void failedWriteKeepsEarlierFile_data();
    void failedWriteKeepsEarlierFile();
    void saveKeepsOwnerGroupAndMode_data();
    void saveKeepsOwnerGroupAndMode();
    void saveRefusesWhatIsNoPlainFile_data();
    void saveRefusesWhatIsNoPlainFile();

    void loadOfEmptyFile();
    void loadTellsTheSizeRead();
    void loadFailures_data();
    void loadFailures();
    void loadRefusesTooLargeFile_data();
    void loadRefusesTooLargeFile();

    void captureSaveWritesExactlyTheCount_data();
    void captureSaveWritesExactlyTheCount();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingNotifier m_notifier;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestStorage::init()
{
    // Qt Test calls init before every data row. The assignment destroys the previous
    // QTemporaryDir, which deletes its folder and contents; otherwise the mkdir and mkfifo calls
    // of a second row would fail on names already taken.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The tests compare the complete list of messages, so one left from an earlier row would break
    // them.
    m_notifier = {};
}

void TestStorage::textRoundTripInCodePage932()
{
    const QString text = QStringLiteral("～①髙\r\nabc\\~ｱ\r\n");
    QCOMPARE(savedText(path("t.txt"), text), QString());
    // The first three characters and the line ends take two bytes each, the half-width one and the
    // ASCII ones a single byte: 6 + 2 + 5 + 1 + 2 = 16 bytes for 13 characters. The size told on
    // loading is therefore that of the bytes, not of the text.
    QCOMPARE(contents(path("t.txt")), QByteArray("\x81\x60\x87\x40\xFB\xFC\r\nabc\\~\xB1\r\n"));
    QVERIFY(m_notifier.texts.isEmpty());

    const Loaded loaded = loadAndTell(path("t.txt"), m_notifier);
    QCOMPARE(loaded.error, QString());
    QCOMPARE(loaded.text, text);
    QCOMPARE(m_notifier.texts, QStringList{"File Size: 16"});
    QCOMPARE(m_notifier.titles, QStringList{QString()});
}

void TestStorage::saveReplacesLongerFile()
{
    // A save that wrote over the start without cutting the file would leave 98 of the old bytes
    // after "ab".
    put(path("t.txt"), QByteArray(100, 'x'));
    QCOMPARE(savedText(path("t.txt"), "ab"), QString());
    QCOMPARE(contents(path("t.txt")), QByteArray("ab"));
}

void TestStorage::unmappableCharactersRefusedWhole_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("over an earlier file") << true;
    QTest::newRow("no file yet") << false;
}

void TestStorage::unmappableCharactersRefusedWhole()
{
    QFETCH(bool, existing);
    if (existing)
        put(path("t.txt"), "earlier");

    // U+301C (wave dash) and U+00A5 (yen sign) have no code page 932 form.
    const QString error = savedText(path("t.txt"), QStringLiteral("a〜b¥c〜"));
    // In the text a "b" stands between these two characters, so side by side they can only come
    // from a list of the refused ones.
    QVERIFY(error.contains(QStringLiteral("〜¥")));
    QVERIFY(error.contains(QStringLiteral("保存しませんでした")));
    QCOMPARE(contents(path("t.txt")), existing ? QByteArray("earlier") : QByteArray("<missing>"));
}

void TestStorage::failedWriteKeepsEarlierFile_data()
{
    QTest::addColumn<bool>("capture");
    QTest::newRow("text save") << false;
    QTest::newRow("binary save") << true;
}

void TestStorage::failedWriteKeepsEarlierFile()
{
    QFETCH(bool, capture);
    // A folder stands where the file should be, with a file of its own inside.
    QVERIFY(QDir(m_dir->path()).mkdir("t.txt"));
    put(path("t.txt/inner"), "kept");

    const QString target = path("t.txt");
    const QString error = capture ? savedCapture(target, "abc", m_notifier) : savedText(target, "abc");
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(target), qPrintable(error));
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(contents(path("t.txt/inner")), QByteArray("kept"));
    // The listing includes hidden entries, so a temporary file left beside the target would show
    // up as a second name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"t.txt"});
}

void TestStorage::saveKeepsOwnerGroupAndMode_data()
{
    QTest::addColumn<bool>("capture");
    QTest::addColumn<int>("mode");
    QTest::newRow("text save, private to its owner") << false << 0600;
    // Bits that QSaveFile does not carry over and chown clears.
    QTest::newRow("binary save, set-user-ID and set-group-ID") << true << 06750;
}

// Run as root, the file of another user stays theirs.
void TestStorage::saveKeepsOwnerGroupAndMode()
{
    QFETCH(bool, capture);
    QFETCH(int, mode);
    // QSKIP leaves the test function, so nothing below runs without root.
    if (::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    const QString target = path("theirs.txt");
    const QByteArray name = QFile::encodeName(target);
    put(target, "their text");
    QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
    // The mode is set after the owner, because chown would clear the set-user-ID and set-group-ID
    // bits again.
    QCOMPARE(::chmod(name.constData(), mode), 0);

    const QString error = capture ? savedCapture(target, "new", m_notifier) : savedText(target, "new");
    QCOMPARE(error, QString());
    QCOMPARE(contents(target), QByteArray("new"));
    struct stat info;
    QCOMPARE(::stat(name.constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(65534));
    QCOMPARE(info.st_gid, gid_t(65534));
    // The mask drops the file type from st_mode and keeps the permission bits together with
    // set-user-ID, set-group-ID and sticky.
    QCOMPARE(int(info.st_mode & 07777), mode);
}

void TestStorage::saveRefusesWhatIsNoPlainFile_data()
{
    QTest::addColumn<bool>("capture");
    QTest::addColumn<bool>("fifo"); // else a socket
    QTest::addColumn<QString>("kind");
    QTest::newRow("text save over a FIFO") << false << true << QStringLiteral("FIFO (名前付きパイプ)");
    QTest::newRow("binary save over a FIFO") << true << true << QStringLiteral("FIFO (名前付きパイプ)");
    QTest::newRow("text save over a socket") << false << false << QStringLiteral("ソケット");
}

void TestStorage::saveRefusesWhatIsNoPlainFile()
{
    QFETCH(bool, capture);
    QFETCH(bool, fifo);
    QFETCH(QString, kind);
    const QString target = path("special");
    const QByteArray name = QFile::encodeName(target);
    int sock = -1;
    if (fifo) {
        // Nobody reads from this FIFO, so a save that simply opened it for writing would block and
        // hang the test.
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(sock >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The strict comparison leaves room for a zero byte after the path, which the zeroed
        // structure already holds.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::copy(name.begin(), name.end(), address.sun_path);
        // Binding is what creates the socket entry in the folder.
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }

    const QString error = capture ? savedCapture(target, "abc", m_notifier) : savedText(target, "abc");
    // Closed before the comparisons, since a failing one returns at once. The entry in the folder
    // outlives the descriptor, so the checks below still find it.
    if (sock >= 0)
        ::close(sock);
    QCOMPARE(error,
             QStringLiteral("ファイル %1 は通常のファイルではないため書き込みません: %2").arg(target, kind));
    struct stat info;
    // lstat does not follow links, so a symbolic link put in place of the entry would be noticed.
    QCOMPARE(::lstat(name.constData(), &info), 0);
    QVERIFY(fifo ? S_ISFIFO(info.st_mode) : S_ISSOCK(info.st_mode));
    // QDir leaves FIFOs and sockets out of a listing unless System is given.
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"special"});
}

void TestStorage::loadOfEmptyFile()
{
    put(path("empty"), {});
    const Loaded loaded = loadAndTell(path("empty"), m_notifier);
    QCOMPARE(loaded.error, QString());
    QCOMPARE(loaded.text, QString());
    // An empty file still counts as loaded and its size is told, unlike a failed load, which tells
    // none.
    QCOMPARE(m_notifier.texts, QStringList{"File Size: 0"});
}

// The file system tells the length 0 for a /proc file, which holds text all
// the same.
void TestStorage::loadTellsTheSizeRead()
{
    const Loaded loaded = loadAndTell(QStringLiteral("/proc/self/status"), m_notifier);
    QCOMPARE(loaded.error, QString());
    QVERIFY2(loaded.text.startsWith(QStringLiteral("Name:")), qPrintable(loaded.text.left(40)));
    // The text is ASCII: a character a byte.
    QCOMPARE(m_notifier.texts, QStringList{QStringLiteral("File Size: %1").arg(loaded.text.size())});
}

void TestStorage::loadFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.txt";
    QTest::newRow("a folder") << "folder";
}

void TestStorage::loadFailures()
{
    QFETCH(QString, name);
    // Made for both rows, though only "a folder" loads it.
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    const Loaded loaded = loadAndTell(path(name), m_notifier);
    QVERIFY2(loaded.error.contains(path(name)), qPrintable(loaded.error));
    QCOMPARE(loaded.text, QString());
    QVERIFY(m_notifier.texts.isEmpty());
}

void TestStorage::loadRefusesTooLargeFile_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("one byte over the limit") << kLoadLimit + 1;
    // The first factor is made 64 bits wide so that the whole product is; 100,000,000,000 does not
    // fit in an int.
    QTest::newRow("100 GB") << qint64(100) * 1000 * 1000 * 1000;
}

// Sparse files: the size is there, the disk space is not.
void TestStorage::loadRefusesTooLargeFile()
{
    QFETCH(qint64, size);
    QFile file(path("huge.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    file.close();

    const Loaded loaded = loadAndTell(path("huge.txt"), m_notifier);
    // The limit is written out as a number here, not taken from kLoadLimit, so the two have to
    // agree.
    QCOMPARE(loaded.error,
             QStringLiteral("ファイル %1 は %2 バイトあり、大きすぎるため読み込みません"
                            " (読み込めるのは 268435456 バイトまでです)")
                 .arg(path("huge.txt"))
                 .arg(size));
    QCOMPARE(loaded.text, QString());
    QVERIFY(m_notifier.texts.isEmpty());
}

void TestStorage::captureSaveWritesExactlyTheCount_data()
{
    QTest::addColumn<QByteArray>("earlier"); // "<missing>": no file before
    QTest::addColumn<QByteArray>("captured");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nothing captured, no file") << QByteArray("<missing>") << QByteArray() << " 0";
    QTest::newRow("nothing captured over a file") << QByteArray("older bytes") << QByteArray() << " 0";
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    QTest::newRow("three bytes over a longer file")
        << QByteArray("0123456789") << QByteArray("\x00\xFF\x1A", 3) << " 3";
}

void TestStorage::captureSaveWritesExactlyTheCount()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, captured);
    QFETCH(QString, shown);
    if (earlier != "<missing>")
        put(path("cap.bin"), earlier);

    QCOMPARE(savedCapture(path("cap.bin"), captured, m_notifier), QString());
    QCOMPARE(m_notifier.texts, QStringList{shown});
    QCOMPARE(m_notifier.titles, QStringList{QString()});
    // With nothing captured this expects an empty file, not "<missing>": the save creates the
    // file, or empties the earlier one.
    QCOMPARE(contents(path("cap.bin")), captured);
}

// Starts a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
