/*
 * Checks two path helpers against tables of plain strings, without touching the file system.
 * dialogPath joins a folder and a typed name into one path, and driveOf picks the entry of a root
 * list that a folder lies under. Each test slot runs once for every row that the _data slot of the
 * same name adds, fetching the columns by name, so a column and its fetch must keep the same name
 * and type.
 */
#include "file_dialog/dialog_path.h"

#include <QTest>

class TestDialogPath : public QObject
{
    Q_OBJECT

private slots:
    void pathOfName_data();
    void pathOfName();
    void driveOfFolder_data();
    void driveOfFolder();
};

void TestDialogPath::pathOfName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    // The root already ends in the separator, so a plain join would give "//a.txt".
    QTest::newRow("root") << "/"
                          << "a.txt"
                          << "/a.txt";
    QTest::newRow("plain folder") << "/home/op"
                                  << "a.txt"
                                  << "/home/op/a.txt";
    QTest::newRow("trailing separator") << "/home/op/"
                                        << "a.txt"
                                        << "/home/op/a.txt";
    QTest::newRow("several trailing separators") << "/mnt//"
                                                 << "b.bin"
                                                 << "/mnt/b.bin";
    QTest::newRow("Japanese name") << "/tmp"
                                   << "送信データ.txt"
                                   << "/tmp/送信データ.txt";
    QTest::newRow("name with a folder in it") << "/home/op"
                                              << "sub/a.txt"
                                              << "/home/op/sub/a.txt";
    // A name from "/" on is the operator's own path, not one inside the folder.
    QTest::newRow("absolute name") << "/home/op"
                                   << "/home/op/keep.txt"
                                   << "/home/op/keep.txt";
    QTest::newRow("absolute name elsewhere") << "/mnt/usb/"
                                             << "/tmp/out.bin"
                                             << "/tmp/out.bin";
}

void TestDialogPath::pathOfName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(dialogPath(folder, name), path);
}

void TestDialogPath::driveOfFolder_data()
{
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("drive");

    // The expected drive is an index into this list. The last entry ends in a separator and the
    // others but "/" do not, so both spellings of a root are covered.
    const QStringList roots{"/", "/mnt/usb", "/mnt/usb/inner", "/home/"};
    QTest::newRow("root itself") << roots << "/" << 0;
    QTest::newRow("under root only") << roots << "/etc/ssl" << 0;
    QTest::newRow("a volume's root") << roots << "/mnt/usb" << 1;
    QTest::newRow("inside a volume") << roots << "/mnt/usb/data" << 1;
    QTest::newRow("longest wins") << roots << "/mnt/usb/inner/x" << 2;
    // As bare text "/mnt/usb2/x" starts with "/mnt/usb". A root has to match up to a separator, so
    // only "/" holds this folder and the answer is 0, not 1.
    QTest::newRow("name prefix is no parent") << roots << "/mnt/usb2/x" << 0;
    QTest::newRow("root with separator") << roots << "/home/op" << 3;
    QTest::newRow("no root holds it") << QStringList{"/mnt/usb"} << "/etc" << -1;
}

void TestDialogPath::driveOfFolder()
{
    QFETCH(QStringList, roots);
    QFETCH(QString, folder);
    QFETCH(int, drive);
    QCOMPARE(driveOf(roots, folder), drive);
}

// No window is made here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDialogPath)
#include "tst_dialog_path.moc"
