/*
 * Checks reading and replacing whole files on real files in a temporary folder, most of it on
 * failures: a size limit, a full disk, an owner that would be lost, a folder or nothing at the
 * path. Small helpers turn each result into the text the operator would see, empty on success, so
 * that tests compare plain strings. init() makes a new folder before each test function and each
 * data row, so none sees the files of another. Two guard classes change state outside the test,
 * the process's file size limit and a mounted tmpfs, and undo it in their destructors.
 */
#include "platform/file_access.h"

#include "failure_text/failure_text.h"

#include "tests/support/files.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the operator is told of a file access: empty when it succeeded.
QString told(const QString &path, const Result &result)
{
    // A failure is asked for only where there is one.
    return result ? QString() : fileFailureText(path, result.failure());
}

// Returns the text rather than a bool, so that a QCOMPARE with an empty string prints the reason
// when the write fails.
QString writeText(const QString &path, const QByteArray &bytes)
{
    return told(path, writeFileReplacing(path, bytes));
}

// Sets `error` on each call, to an empty string on success, so a text from an earlier call is not
// taken for this one's. `error` must not be null.
std::optional<qint64> lengthOf(const QString &path, QString *error)
{
    const ResultOf<qint64> length = fileLength(path);
    *error = told(path, length.result());
    return length ? std::optional<qint64>(length.value()) : std::nullopt;
}

// Holds either bytes and an empty error, or no bytes and the text. An empty file gives bytes that
// are present but empty.
struct WholeFile {
    std::optional<QByteArray> bytes;
    QString error;
};

WholeFile wholeFile(const QString &path)
{
    ResultOf<QByteArray> read = readWholeFile(path);
    if (!read)
        return {std::nullopt, told(path, read.result())};
    // Moves the bytes out of the result, which is why `read` is not const.
    return {std::move(read).value(), QString()};
}

// The 256 values include NUL, CR and LF, so a reader or writer that stopped at a NUL or converted
// line ends would be noticed.
QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

// Limits the size of files this process may write, so that a write fails
// even for root; restores the limit when done.
class FileSizeLimit
{
public:
    // Lowers only the soft limit. The hard limit stays as it was, so that an ordinary user's
    // process may raise the soft one again.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, write() fails with EFBIG instead.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so the signal stays ignored for as long as the low limit
        // holds.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

// A 64 KB file system of its own (tmpfs), mounted over a fresh folder and
// unmounted when done. Mounting needs root; isValid() says whether it worked.
class SmallDisk
{
public:
    SmallDisk()
    {
        if (m_folder.isValid())
            m_mounted = ::mount("tmpfs", qPrintable(m_folder.path()), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH takes the mount off the folder even if something on it is still in use. This
        // body runs before m_folder is destroyed, so QTemporaryDir then removes a plain folder.
        if (m_mounted)
            ::umount2(qPrintable(m_folder.path()), MNT_DETACH);
    }
    bool isValid() const { return m_mounted; }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Fills the disk with a file of its own, then gives back `freeBytes` of it.
    bool leaveFree(qint64 freeBytes)
    {
        const int fd = ::open(qPrintable(filePath("filler")), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        qint64 size = 0;
        // Ends at the first failed write. A short write is counted by what it really took, so
        // `size` stays the file's true length.
        for (ssize_t n; (n = ::write(fd, block.constData(), block.size())) > 0;)
            size += n;
        // errno is read before close() can change it, and ENOSPC shows that the loop ended on a
        // full disk, not on another error. The size check keeps ftruncate() from a negative
        // length. Example: a filler of 40960 bytes with 4096 to give back is cut to 36864.
        const bool ok = errno == ENOSPC && size >= freeBytes && ::ftruncate(fd, size - freeBytes) == 0;
        ::close(fd);
        return ok;
    }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it made.
class TestFileAccess : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The assignment destroys the previous QTemporaryDir, which removes that folder with its
        // files.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("every byte value") << everyByteValue();
        // 256 bytes 4096 times over, 1 MiB.
        QTest::newRow("large") << everyByteValue().repeated(4096);
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->filePath("data.bin");
        QCOMPARE(writeText(path, bytes), QString());

        QString error;
        QCOMPARE(lengthOf(path, &error), std::optional<qint64>(bytes.size()));
        QCOMPARE(error, QString());
        const WholeFile read = wholeFile(path);
        // Checked before the dereference below; in the "empty" row it also tells an empty file
        // from a failed read.
        QVERIFY(read.bytes.has_value());
        QCOMPARE(*read.bytes, bytes);
        QCOMPARE(read.error, QString());
    }

    void replacingLongerFileLeavesExactlyTheNewBytes()
    {
        const QString path = m_dir->filePath("capture.bin");
        QCOMPARE(writeText(path, QByteArray(1000, 'x')), QString());
        // 5 bytes over 1000: writing in place without cutting the file would leave 995 old bytes
        // behind.
        QCOMPARE(writeText(path, "short"), QString());
        QCOMPARE(contents(path), QByteArray("short"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"capture.bin"});
    }

    void failedWriteLeavesEarlierFileWhole()
    {
        const QString path = m_dir->filePath("text.txt");
        QCOMPARE(writeText(path, "earlier"), QString());

        QString error;
        {
            // The block ends the limit before anything is checked. Of the 100000 bytes, at most
            // 4096 fit in one file, so the write must fail partway.
            FileSizeLimit limit(4096);
            error = writeText(path, QByteArray(100000, 'n'));
        }
        // Only the beginning is compared; the system's reason follows the colon.
        QVERIFY2(error.startsWith("ファイル " + path + " に書き込めません: "), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("earlier"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"text.txt"});
    }

    // The error comes at the last bytes, which a buffered write would hand to
    // the disk only inside commit().
    void fullDiskLeavesEarlierFileWhole_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<qint64>("size");
        QTest::newRow("12 KB into 4 KB free") << qint64(4096) << qint64(12 * 1024);
        QTest::newRow("10 bytes into a full disk") << qint64(0) << qint64(10);
        // More than the whole 64 KB disk could hold, even without the filler.
        QTest::newRow("100 KB into 4 KB free") << qint64(4096) << qint64(100 * 1024);
    }
    void fullDiskLeavesEarlierFileWhole()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(qint64, size);
        SmallDisk disk;
        if (!disk.isValid())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        const QString path = disk.filePath("text.txt");
        // 6 bytes 500 times over, 3000 in all. It is written before leaveFree(), since it needs
        // room of its own.
        const QByteArray earlier = QByteArray("line\r\n").repeated(500);
        QCOMPARE(writeText(path, earlier), QString());
        QVERIFY(disk.leaveFree(freeBytes));

        const QString error = writeText(path, QByteArray(size, 'n'));
        // The full text is compared, so a failure for another reason does not pass.
        QCOMPARE(error, "ファイル " + path + " に書き込めません: No space left on device");
        QCOMPARE(contents(path), earlier);
        // The filler belongs to leaveFree(); a third name would be a leftover of the failed write.
        // The parentheses keep the macro from splitting its arguments at the comma inside the
        // braces.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), (QStringList{"filler", "text.txt"}));
    }

    // As an ordinary user, a file of root's that anyone may write, in a
    // folder that anyone may write: the new file would be the user's.
    void replacingRefusedWhereOwnerCannotBeKept()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user and back");
        // QTemporaryDir lets only its owner in. The added execute bits let the other user pass
        // through to "shared" below.
        QVERIFY(QFile::setPermissions(m_dir->path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ExeGroup | QFile::ExeOther));
        const QString folder = m_dir->filePath("shared");
        QVERIFY(QDir().mkdir(folder));
        // chmod() is not subject to the umask, which could take bits from the mode of a folder as
        // it is made.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString path = folder + "/root.txt";
        put(path, "root's text");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);

        // Changes only the effective user; the real one stays root, which is what allows the way
        // back.
        QCOMPARE(::seteuid(65534), 0);
        const QString error = writeText(path, "nobody's text");
        // Comes before any check of the text: a failing QCOMPARE returns at once and would leave
        // the following tests running as the other user.
        QCOMPARE(::seteuid(0), 0);
        QCOMPARE(
            error,
            "ファイル " + path +
                " の所有者、グループとアクセス許可を保てないため書き込みません: Operation not permitted");
        QCOMPARE(contents(path), QByteArray("root's text"));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_uid, uid_t(0));
        // Hidden files are listed too, so a leftover whose name begins with a dot would show.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"root.txt"});
    }

    void readStopsPastTheLimit_data()
    {
        QTest::addColumn<QString>("file"); // empty: a plain file of `size` bytes
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("plain file at the limit") << QString() << qint64(5000) << qint64(5000) << false;
        QTest::newRow("plain file one byte over") << QString() << qint64(5001) << qint64(5000) << true;
        // /proc files tell the length 0.
        QTest::newRow("/proc file within") << "/proc/self/status" << qint64(0) << qint64(1 << 20) << false;
        QTest::newRow("/proc file over") << "/proc/self/status" << qint64(0) << qint64(10) << true;
    }
    void readStopsPastTheLimit()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QFETCH(bool, tooLarge);
        // 256 times 20 is 5120 bytes, enough for the longest row, 5001. For the /proc rows this is
        // empty and unused.
        const QByteArray bytes = everyByteValue().repeated(20).left(size);
        if (file.isEmpty()) {
            file = m_dir->filePath("data.bin");
            put(file, bytes);
        }
        const ResultOf<QByteArray> read = readWholeFile(file, limit);
        if (tooLarge) {
            QCOMPARE(read.cause(), Cause::TooLarge);
            QCOMPARE(told(file, read.result()), "ファイル " + file + " は大きすぎるため読み込みません");
        } else if (size > 0) {
            QCOMPARE(read.value(), bytes);
        } else {
            // Reached only by the /proc row within its limit. Its content differs from run to run,
            // so only the first field's name is checked.
            QVERIFY(read.ok());
            QVERIFY(read.value().startsWith("Name:"));
        }
    }

    void folderWhereFileShouldBe()
    {
        const QString folder = m_dir->filePath("folder");
        QVERIFY(QDir().mkdir(folder));
        // A file inside shows whether the refused write below emptied or replaced the folder.
        QCOMPARE(writeText(folder + "/inside.txt", "kept"), QString());

        const QString writeError = writeText(folder, "new");
        QVERIFY2(writeError.startsWith("ファイル " + folder + " を開けません: "), qPrintable(writeError));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(contents(folder + "/inside.txt"), QByteArray("kept"));

        QString lengthError;
        QCOMPARE(lengthOf(folder, &lengthError), std::nullopt);
        QVERIFY2(lengthError.startsWith("ファイル " + folder + " を開けません: "), qPrintable(lengthError));
        const WholeFile read = wholeFile(folder);
        QVERIFY(!read.bytes.has_value());
        // Both ways of reading must tell the same failure in the same words.
        QCOMPARE(read.error, lengthError);
    }

    void missingFile()
    {
        const QString path = m_dir->filePath("absent.txt");
        const QString expected = "ファイル " + path + " を開けません: No such file or directory";

        QString error;
        QCOMPARE(lengthOf(path, &error), std::nullopt);
        QCOMPARE(error, expected);
        const WholeFile read = wholeFile(path);
        QVERIFY(!read.bytes.has_value());
        QCOMPARE(read.error, expected);
        // Neither asking for the length nor reading may create the file.
        QVERIFY(!QFile::exists(path));

        // The parent folders are missing as well, and writing is expected to fail rather than make
        // them.
        const QString inMissingFolder = m_dir->filePath("no/such/folder.txt");
        QVERIFY(
            writeText(inMissingFolder, "x").startsWith("ファイル " + inMissingFolder + " を開けません: "));
    }

    // Checks only that each call tells some failure; the wording is left open.
    void emptyPath()
    {
        QString error;
        QCOMPARE(lengthOf(QString(), &error), std::nullopt);
        QVERIFY(!error.isEmpty());
        QVERIFY(!wholeFile(QString()).error.isEmpty());
        QVERIFY(!writeText(QString(), "x").isEmpty());
    }

    void readerGivesThePiecesInOrder()
    {
        const QString path = m_dir->filePath("pieces.bin");
        const QByteArray bytes = everyByteValue().repeated(5); // 1280
        put(path, bytes);
        FileReader reader(path);
        QCOMPARE(told(path, reader.status()), QString());
        QCOMPARE(reader.read(512), bytes.left(512));
        QCOMPARE(reader.read(512), bytes.mid(512, 512));
        // 1280 is 512 + 512 + 256, so the third piece is short and the fourth, past the end, is
        // empty.
        QCOMPARE(reader.read(512), bytes.mid(1024));
        QCOMPARE(reader.read(512), QByteArray());
        // read() gives empty bytes both at the end and after a failed open; status() tells the two
        // apart.
        QCOMPARE(told(path, reader.status()), QString());

        const QString absent = m_dir->filePath("absent.bin");
        FileReader missing(absent);
        QCOMPARE(told(absent, missing.status()),
                 "ファイル " + absent + " を開けません: No such file or directory");
        QCOMPARE(missing.read(512), QByteArray());
    }

    // Root may write anywhere, so this runs only as an ordinary user.
    void readOnlyFolderNamesTheReason()
    {
        if (geteuid() == 0)
            QSKIP("root is not refused");
        const QString folder = m_dir->filePath("locked");
        QVERIFY(QDir().mkdir(folder));
        // Without the write permission the folder can be entered and listed, but no file can be
        // made in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QString error = writeText(folder + "/a.txt", "x");
        // Given back before the comparison, so that the temporary folder can be removed even when
        // the test fails.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(error, "ファイル " + folder + "/a.txt を開けません: Permission denied");
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_APPLESS_MAIN(TestFileAccess)
#include "tst_file_access.moc"
