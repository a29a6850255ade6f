/*
 * Drives a real FileDialog through its own widgets, with port, notifier, host, clock and timer
 * replaced by test doubles, and checks what it shows, writes to disk and sends. Before a test,
 * init() makes a fresh temporary folder the current one and opens the dialog there; cleanup()
 * takes both down again, the dialog first. Tests put text or bytes into FakeHost, press buttons by
 * number, then read the notifier's messages, the files and the port's outputs. Paced uploads go on
 * after the click, so those tests pump them with finishUpload(), step in through m_eachTurn, and
 * judge the recorded start and finish signals with checkOneUpload().
 */
#include "file_dialog/file_dialog.h"

#include "file_dialog/dialog_host.h"
#include "platform/twips.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/files.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the order of the rows, so comparing the result checks the sorting of a list as well as its
// content.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The main window as the dialog sees it: a text area, the captured bytes and
// the ending flag.
class FakeHost final : public DialogHost
{
public:
    // Keeps a reference, so the port must outlive the host; cleanup() resets the host before the
    // port for that reason.
    explicit FakeHost(SerialPort &port) : m_port(port) { }

    QString text() override { return areaText; }
    void setText(QString text) override { areaText = std::move(text); }
    QByteArray captured() const override { return capturedBytes; }
    bool isEnding() const override { return ending; }

    // "終了": the port closed and every window with it.
    void exitProgram()
    {
        // Set before the port closes and the windows go, so that whatever the dialog does in
        // answer to either already finds isEnding() true.
        ending = true;
        QVERIFY(m_port.setPortOpen(false));
        // Closes the dialog too, which is how a test gets it closed by the program while an upload
        // is still running.
        QApplication::closeAllWindows();
    }

    QString areaText;
    QByteArray capturedBytes;
    bool ending = false;

private:
    SerialPort &m_port;
};

// Removes a folder and all it holds by names relative to its parent, which
// reach where no path can.
void removeTree(int parent, const char *name)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, so the removal cannot wander out of the
    // tree through one.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // fdopendir takes over the descriptor: closedir() below closes it, and a separate close would
    // hit a number that may be in use again. The descriptor stays open during the recursion, so a
    // tree 26 levels deep needs 26 of them at once.
    if (DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        // The names are gathered first and removed afterwards, because removing entries while
        // readdir is still walking the folder may make it skip some.
        std::vector<std::string> names;
        while (const dirent *entry = ::readdir(dir)) {
            // Following ".." would climb out to the parent and start removing there.
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        }
        for (const std::string &inner : names) {
            // Without AT_REMOVEDIR, unlinkat removes files and on Linux fails with EISDIR for a
            // folder. That error picks out the entries to descend into, with no stat needed. A
            // folder can be removed by the last call of this function only once its entries are
            // gone.
            if (::unlinkat(::dirfd(dir), inner.c_str(), 0) != 0 && errno == EISDIR)
                removeTree(::dirfd(dir), inner.c_str());
        }
        ::closedir(dir);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A folder deeper than PATH_MAX, "deep" and 25 levels of 200 characters
// below `top`: made level by level with mkdirat, since no path can name it,
// and removed the same way.
class DeepFolder
{
public:
    explicit DeepFolder(const QString &top) : m_path(top + QStringLiteral("/deep"))
    {
        // Stays open for the object's whole life, since the destructor removes the tree starting
        // from this descriptor.
        m_top = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
        // Leaving here keeps m_fd at -1, which isValid() reports as a failure.
        if (m_top < 0 || ::mkdirat(m_top, "deep", 0755) != 0)
            return;
        m_fd = ::openat(m_top, "deep", O_RDONLY | O_DIRECTORY);
        // 200 characters fit in one name (the limit is 255), and 25 levels add 25 * 201 = 5025
        // characters with their slashes, past the 4096 of PATH_MAX whatever the length of `top`.
        const std::string level(200, 'd');
        for (int i = 0; i < 25 && m_fd >= 0; ++i) {
            // A level that cannot be made or opened gives -1, which ends the loop and leaves the
            // object invalid.
            const int next = ::mkdirat(m_fd, level.c_str(), 0755) == 0
                ? ::openat(m_fd, level.c_str(), O_RDONLY | O_DIRECTORY)
                : -1;
            ::close(m_fd);
            // The parent was closed just before, so of the chain only the newest level stays open.
            // The next mkdirat is relative to it, and in the end it is the deepest folder.
            m_fd = next;
            m_path += u'/' + QString::fromStdString(level);
        }
    }
    ~DeepFolder()
    {
        // A failed constructor leaves either descriptor at -1, so the two are checked apart.
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_top >= 0) {
            removeTree(m_top, "deep");
            ::close(m_top);
        }
    }
    // A copy would close the same descriptors a second time and remove the tree under the first
    // object.
    DeepFolder(const DeepFolder &) = delete;
    DeepFolder &operator=(const DeepFolder &) = delete;

    // Both parts matter: the chain must be complete, and its path must really be too long. With a
    // shorter path the folder could be opened by name and the test would show nothing.
    bool isValid() const { return m_fd >= 0 && m_path.size() > PATH_MAX; }
    // The deepest folder.
    int fd() const { return m_fd; }
    // Its path, which names it but cannot open it.
    QString path() const { return m_path; }
    // Goes through the descriptor of the deepest folder, as no path can name a file in it. A short
    // write counts as a failure.
    bool put(const char *name, const QByteArray &bytes) const
    {
        const int file = ::openat(m_fd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool written = file >= 0 && ::write(file, bytes.constData(), bytes.size()) == bytes.size();
        if (file >= 0)
            ::close(file);
        return written;
    }

private:
    int m_top = -1;
    int m_fd = -1;
    QString m_path;
};

} // namespace

// Qt Test runs the private slots as tests, a slot ending in _data giving the rows for the one it
// is named after. init() and cleanup() run around each row, not once per slot, so the fixture is
// held by pointers that init() can fill anew. The members stand in order of dependence, what the
// dialog is built on before the dialog itself.
class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsInPlace_data();
    void controlsInPlace();
    void tabOrderAndFont();

    void folderListLeadsFileList();
    void clickInFileListFillsName();
    void driveListMovesToItsRoot();
    void openDialogKeepsOneWindowAndResetsOnReopen();
    void startsWhereTheProgramSays();

    void saveAndLoadThroughTheButtons();
    void unmappableTextIsNotSaved();
    void failedSaveKeepsDialogAndFile();
    void binarySaveStaysOpenAndListsTheFile();
    void startInAFolderNoPathReaches_data();
    void startInAFolderNoPathReaches();
    void saveKeepsAnotherUsersFileTheirs();
    void saveOverAFifoIsRefused_data();
    void saveOverAFifoIsRefused();
    void absoluteNameIsTakenAsTyped();
    void commandsWithoutAName_data();
    void commandsWithoutAName();

    void nameNotUtf8IsListedAndRefused_data();
    void nameNotUtf8IsListedAndRefused();

    void uploads_data();
    void uploads();
    void uploadWithPortClosed();
    void uploadLostOnTheWay();
    void uploadEndedByExitShowsNothing();
    void uploadStoppedByTheOperator_data();
    void uploadStoppedByTheOperator();
    void lostLineGivesOneMessage();
    void absurdDelayIsRefused_data();
    void absurdDelayIsRefused();

private:
    // The leading :: reaches the free helper of the same name, which this member would otherwise
    // hide.
    template <typename T> T *control(const char *name) const { return ::control<T>(*m_fileDialog, name); }
    QPushButton *command(int n) const
    {
        // command(3) looks up "Command3". The temporary byte array lives until the end of the full
        // expression, so the pointer is valid for the whole lookup but must not be kept.
        return control<QPushButton>(QStringLiteral("Command%1").arg(n).toLatin1().constData());
    }
    void selectFile(const QString &name);
    void enterFolder(const QString &name);
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // The current folder belongs to the whole process, so it is put back after a test.
    QString m_previousCurrent;
    std::unique_ptr<PortDouble> m_port;
    std::unique_ptr<RecordingNotifier> m_notifier;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeTimer> m_timer;
    std::unique_ptr<FileDialog> m_fileDialog;
    // Run at each turn of the event loop while an upload runs.
    std::function<void()> m_eachTurn;
    // Counts the passes of finishUpload(), so a test can tell that an upload really went through
    // the event loop and did not end within the click.
    int m_turns = 0;
    // Runs the event loop for the upload until it ends: the fake timer fired
    // where it is armed.
    void finishUpload();
    int m_starts = 0;
    // One entry for each finished signal, kept in full so that a second, unwanted finish shows up
    // as a wrong size.
    std::vector<UploadOutcome> m_finishes;
    // One upload ran, and ended so.
    void checkOneUpload(qint64 count, bool stopped, const std::optional<Failure> &failure = std::nullopt);
};

// Returns at once when the upload ended within the click. Otherwise it repeats one turn: the
// test's own step, then either the fake timer or the real event loop.
void TestFileDialog::finishUpload()
{
    // Real time, not the fake clock: an upload that never ends fails the test after 30 seconds
    // rather than hanging it.
    const QDeadlineTimer deadline(30000);
    while (m_fileDialog->upload().isRunning() && !deadline.hasExpired()) {
        ++m_turns;
        // A copy: the call may put another in its place.
        if (const std::function<void()> turn = m_eachTurn)
            turn();
        // The test's step may have ended the upload by a stop, an exit or a lost line. The timer
        // must not be fired for it after that.
        if (!m_fileDialog->upload().isRunning())
            break;
        // An armed timer is fired straight away, so the pauses of a paced upload cost no real
        // time. With nothing armed, qWait(0) lets queued events through.
        if (m_timer->pending())
            m_timer->fire();
        else
            QTest::qWait(0);
    }
    // Tells a real end from the deadline. A failing check returns from this helper and not from
    // the calling test, which runs on already marked as failed.
    QVERIFY(!m_fileDialog->upload().isRunning());
}

// The count is in the unit the upload reports: bytes for the text and binary files, items for the
// data file. Leaving out the failure demands that there was none, whether the upload completed or
// was stopped.
void TestFileDialog::checkOneUpload(qint64 count, bool stopped, const std::optional<Failure> &failure)
{
    QCOMPARE(m_starts, 1);
    QCOMPARE(m_finishes.size(), size_t(1));
    QCOMPARE(m_finishes.front().sent, count);
    QCOMPARE(m_finishes.front().stopped, stopped);
    QVERIFY(m_finishes.front().failure == failure);
    QVERIFY(!m_fileDialog->upload().isRunning());
}

void TestFileDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed QVERIFY returns from init(), so nothing after it is built.
    QVERIFY(m_dir->isValid());
    QDir top(m_dir->path());
    // mkpath makes "sub" on the way to "deeper", and the files put into "sub" below need it.
    QVERIFY(top.mkpath("sub/deeper"));
    QVERIFY(top.mkdir("sub2"));
    put(path("a.txt"), "A");
    // Appears in the expected file lists, which shows that hidden files are listed.
    put(path(".hidden"), "H");
    put(path("sub/x.bin"), "X");
    put(path("sub/y.txt"), "Y");
    m_previousCurrent = QDir::currentPath();
    // Must come before openDialog(): with no start folder given, the dialog opens in the current
    // folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));

    m_port = std::make_unique<PortDouble>();
    m_notifier = std::make_unique<RecordingNotifier>();
    // Order matters from here on: the host needs the port, the timer needs the clock, and the
    // dialog needs all five.
    m_host = std::make_unique<FakeHost>(*m_port);
    m_clock = std::make_unique<FakeClock>();
    m_timer = std::make_unique<FakeTimer>(*m_clock);
    m_turns = 0;
    // Dropped because an earlier test may have left a function that refers to its own local
    // variables, which are gone by now.
    m_eachTurn = nullptr;
    m_fileDialog = std::make_unique<FileDialog>(*m_port, *m_notifier, *m_host, *m_clock, *m_timer);
    m_starts = 0;
    m_finishes.clear();
    UploadRunner &upload = m_fileDialog->upload();
    // Connected before the dialog opens, so no signal can be missed.
    connect(&upload, &UploadRunner::started, this, [this] { ++m_starts; });
    connect(&upload, &UploadRunner::finished, this, [this](const UploadOutcome &outcome) {
        // By the time finished is sent, the runner must already call itself idle, so a slot that
        // asks isRunning() gets the final answer.
        QVERIFY(!m_fileDialog->upload().isRunning());
        m_finishes.push_back(outcome);
    });
    m_fileDialog->openDialog();
    QVERIFY(m_fileDialog->isVisible());
}

// Undoes init() from the dependent end. The notifier and the clock are left for the next init() to
// replace, which happens after their users are gone.
void TestFileDialog::cleanup()
{
    // First, because the dialog was built on the port, notifier, host, clock and timer and must
    // not outlive them.
    m_fileDialog.reset();
    m_timer.reset();
    m_host.reset();
    m_port.reset();
    // The process has to leave the temporary folder before that is removed, or it would be left in
    // a current folder that no longer exists.
    QDir::setCurrent(m_previousCurrent);
    m_dir.reset();
}

// Stands for picking a row by hand. Tests that save straight afterwards, without typing a name,
// count on the choice filling the name box.
void TestFileDialog::selectFile(const QString &name)
{
    auto *file1 = control<QListWidget>(fileForm::kFileList);
    const QList<QListWidgetItem *> found = file1->findItems(name, Qt::MatchExactly);
    // Demands exactly one match, so a missing or doubled row fails here and not as an odd message
    // later. The file must already be listed: a test that has just made one calls setFolder()
    // first to have the folder read again.
    QCOMPARE(found.size(), 1);
    file1->setCurrentItem(found.first());
}

// Making a row current does not move the dialog, so the Return key does the opening. ".." is a row
// like the others and leads one level up.
void TestFileDialog::enterFolder(const QString &name)
{
    auto *dir1 = control<QListWidget>(fileForm::kFolderList);
    const QList<QListWidgetItem *> found = dir1->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    dir1->setCurrentItem(found.first());
    dir1->setFocus();
    QTest::keyClick(dir1, Qt::Key_Return);
}

void TestFileDialog::controlsInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // The QRect holds left, top, width and height in twips, not pixels; the test converts them
    // with the screen's resolution.
    QTest::addColumn<QRect>("twips");

    // A null caption marks the lists, for which the test compares the place alone.
    const struct {
        const char *name;
        const char16_t *caption;
        QRect twips;
    } rows[] = {
        {"Label1", u"Drive", {120, 120, 1935, 255}},
        {"Drive1", nullptr, {120, 360, 2175, 300}},
        {"Label2", u"Directory", {120, 720, 1455, 255}},
        {"Dir1", nullptr, {120, 960, 2175, 1290}},
        {"Label3", u"File name", {120, 2280, 1695, 255}},
        {"File1", nullptr, {120, 2520, 2175, 960}},
        {"Label4", u"new File name", {120, 3480, 1695, 255}},
        {"Text1", u"", {120, 3720, 2175, 375}},
        {"Label5", u"Korvela  ディレイ         ＰＣ２００１では８が標準", {120, 4200, 1215, 735}},
        {"Text2", u"８", {120, 5040, 1215, 375}},
        {"Label6", u"転送バイト数", {1680, 4560, 1095, 255}},
        {"Text3", u"", {1560, 5040, 1095, 375}},
        {"Command1", u"保存", {2400, 240, 375, 615}},
        {"Command2", u"入力", {2400, 960, 375, 615}},
        {"Command3", u"テキストファイル転送", {2400, 1680, 375, 1935}},
        {"Command4", u"バイナリ保存", {2880, 240, 375, 1335}},
        {"Command5", u"バイナリファイル転送", {2880, 1680, 375, 1935}},
        {"Command6", u"データファイル転送", {2880, 3720, 375, 1815}},
    };
    // The control's name is also the row's name, so a failure says which control it was.
    for (const auto &row : rows) {
        QTest::newRow(row.name) << QString::fromLatin1(row.name)
                                << (row.caption ? QString::fromUtf16(row.caption) : QString()) << row.twips;
    }
}

void TestFileDialog::controlsInPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);

    QCOMPARE(m_fileDialog->objectName(), QStringLiteral("Form3"));
    QCOMPARE(m_fileDialog->windowTitle(), QStringLiteral("送信、入力、保存"));
    QVERIFY(m_fileDialog->isWindow());

    auto *widget = m_fileDialog->findChild<QWidget *>(name);
    QVERIFY(widget);
    // Taken from the screen, since pixel positions differ with it. There are 1440 twips to the
    // inch, so at 96 dpi a pixel is 15 twips and Label1's 120, 120, 1935, 255 becomes 8, 8, 129,
    // 17.
    const qreal dpi = m_fileDialog->screen()->logicalDotsPerInch();
    QCOMPARE(widget->geometry(), twipsRect({twips.x(), twips.y(), twips.width(), twips.height()}, dpi));

    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(label->text(), caption);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(edit->text(), caption);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        // The text shown has line breaks in it, so the unbroken caption is read from a property
        // and from the accessible name, which a screen reader speaks.
        QCOMPARE(button->property("caption").toString(), caption);
        QCOMPARE(button->accessibleName(), caption);
        // Shown upright: one character a line.
        QCOMPARE(button->text().split(u'\n').join(QString()), caption);
        // One break between neighbouring characters and none at the end: "保存" has two characters
        // and one break.
        QCOMPARE(button->text().count(u'\n'), caption.size() - 1);
    }
}

// Walks the focus chain from the drive list on and notes the names it meets, then checks the font.
void TestFileDialog::tabOrderAndFont()
{
    const QStringList expected{"Drive1",   "Dir1",  "File1", "Text1",    "Command1", "Command2",
                               "Command3", "Text2", "Text3", "Command4", "Command5", "Command6"};
    QWidget *w = control<QWidget>(fileForm::kDriveList);
    QStringList order;
    for (int i = 0; i < expected.size(); ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        // The chain is a ring that also holds labels, the dialog itself and unnamed inner widgets
        // of Qt. Labels refuse focus, the dialog does not count as its own ancestor, and an empty
        // name marks the inner ones, so the tab stops are left.
        while (w->focusPolicy() == Qt::NoFocus || !m_fileDialog->isAncestorOf(w) || w->objectName().isEmpty())
            w = w->nextInFocusChain();
    }
    QCOMPARE(order, expected);

    const QFont font = command(6)->font();
    QCOMPARE(font.pointSizeF(), 8.25);
    // font() tells what was asked for, whatever is installed; QFontInfo below tells which font is
    // really used.
    QVERIFY(font.families().startsWith(QStringLiteral("ＭＳ ゴシック")));
    // Some Japanese font must stand in for the font asked for.
    const QString used = QFontInfo(font).family();
    QVERIFY2(used.contains("Gothic") || used.contains("ゴシック") || used.contains("CJK"), qPrintable(used));
    QCOMPARE(command(5)->font(), m_fileDialog->font());
}

void TestFileDialog::folderListLeadsFileList()
{
    auto *dir1 = control<QListWidget>(fileForm::kFolderList);
    auto *file1 = control<QListWidget>(fileForm::kFileList);
    const QString top = QDir::currentPath();

    QCOMPARE(m_fileDialog->folder(), top);
    // The first row is the folder itself and the second "..", so subfolders begin at row 2, the
    // row clicked below.
    QCOMPARE(texts(dir1), (QStringList{top, "..", "sub", "sub2"}));
    QCOMPARE(texts(file1), (QStringList{".hidden", "a.txt"}));

    // A single click only selects.
    dir1->doItemsLayout();
    QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, dir1->visualItemRect(dir1->item(2)).center());
    QCOMPARE(m_fileDialog->folder(), top);

    enterFolder("sub");
    QCOMPARE(m_fileDialog->folder(), top + "/sub");
    QCOMPARE(texts(dir1), (QStringList{top + "/sub", "..", "deeper"}));
    QCOMPARE(texts(file1), (QStringList{"x.bin", "y.txt"}));

    // A widget double click in Qt Test comes without the press that opens it.
    dir1->doItemsLayout();
    const QPoint onDeeper = dir1->visualItemRect(dir1->item(2)).center();
    // Also shows, like the click above, that this single press leaves the folder as it is, so the
    // move comes from the double click.
    QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, onDeeper);
    QCOMPARE(m_fileDialog->folder(), top + "/sub");
    QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, onDeeper);
    QCOMPARE(m_fileDialog->folder(), top + "/sub/deeper");
    QVERIFY(file1->count() == 0);

    enterFolder("..");
    enterFolder("..");
    QCOMPARE(m_fileDialog->folder(), top);
    QCOMPARE(texts(file1), (QStringList{".hidden", "a.txt"}));

    m_fileDialog->setFolder("/");
    // The root has no parent, so the row for it is left out.
    QVERIFY(!texts(dir1).contains(".."));
    // Moving about among folders, the root and an empty one included, gives no message.
    QVERIFY(m_notifier->texts.isEmpty());
}

void TestFileDialog::clickInFileListFillsName()
{
    auto *file1 = control<QListWidget>(fileForm::kFileList);
    auto *textBox = control<QLineEdit>(fileForm::kNameField);
    file1->doItemsLayout();
    const QPoint onA = file1->visualItemRect(file1->findItems("a.txt", Qt::MatchExactly).first()).center();

    QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, onA);
    QCOMPARE(textBox->text(), QStringLiteral("a.txt"));

    textBox->setText("edited.txt");
    // The row is already the current one, so no change of selection takes place. The name must
    // come back from the click alone.
    QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, onA);
    QCOMPARE(textBox->text(), QStringLiteral("a.txt"));

    // Entering another folder clears the choice; the name box keeps its name.
    enterFolder("sub");
    // The name box holds what is to be saved, so it survives a move: a name can be typed or picked
    // first and the folder chosen after.
    QCOMPARE(textBox->text(), QStringLiteral("a.txt"));
    QVERIFY(file1->selectedItems().isEmpty());
}

void TestFileDialog::driveListMovesToItsRoot()
{
    auto *drive1 = control<QComboBox>(fileForm::kDriveList);
    QStringList roots;
    for (int i = 0; i < drive1->count(); ++i)
        roots << drive1->itemText(i);
    QCOMPARE(roots.count("/"), 1);
    // removeDuplicates() returns how many it took out, so 0 means that no root is listed twice.
    QCOMPARE(roots.removeDuplicates(), 0);

    const int start = drive1->currentIndex();
    QVERIFY(start >= 0);
    // The drive shown must be one the temporary folder lies under.
    QVERIFY(m_dir->path().startsWith(roots[start]));
    const int rootIndex = roots.indexOf("/");
    // Picks a drive other than the one shown: "/" if that is not it, else the one after it,
    // wrapping round. With a single drive (0 + 1) % 1 is 0, the start again, and the test is
    // skipped.
    const int other = rootIndex == start ? (rootIndex + 1) % roots.size() : rootIndex;
    if (other == start)
        QSKIP("one drive only");
    drive1->setCurrentIndex(other);
    QCOMPARE(m_fileDialog->folder(), QDir::cleanPath(roots[other]));

    // Going back into the temporary folder shows its drive again.
    m_fileDialog->setFolder(m_dir->path());
    QCOMPARE(drive1->currentIndex(), start);
}

// Opening a dialog that is already visible leaves it as it is; opening it after a close starts it
// afresh.
void TestFileDialog::openDialogKeepsOneWindowAndResetsOnReopen()
{
    enterFolder("sub");
    control<QLineEdit>(fileForm::kNameField)->setText("name");
    control<QLineEdit>(fileForm::kDelayField)->setText("3");
    // Values unlike those of a fresh dialog, so that keeping and resetting can be told apart.
    control<QLineEdit>(fileForm::kCountField)->setText(" 9");

    m_fileDialog->openDialog();
    QVERIFY(m_fileDialog->isVisible());
    QCOMPARE(m_fileDialog->folder(), m_dir->path() + "/sub");
    QCOMPARE(control<QLineEdit>(fileForm::kNameField)->text(), QStringLiteral("name"));

    int dialogs = 0;
    // A comparison adds 1 when true, so the sum counts the top-level windows of that name, hidden
    // ones included.
    for (QWidget *w : QApplication::topLevelWidgets())
        dialogs += w->objectName() == "Form3";
    QCOMPARE(dialogs, 1);

    m_fileDialog->close();
    m_fileDialog->openDialog();
    QVERIFY(m_fileDialog->isVisible());
    QCOMPARE(m_fileDialog->folder(), m_dir->path());
    QCOMPARE(texts(control<QListWidget>(fileForm::kFileList)), (QStringList{".hidden", "a.txt"}));
    QCOMPARE(control<QLineEdit>(fileForm::kNameField)->text(), QString());
    QCOMPARE(control<QLineEdit>(fileForm::kDelayField)->text(), QStringLiteral("８"));
    QCOMPARE(control<QLineEdit>(fileForm::kCountField)->text(), QString());
}

// The start the program gives (what the last run left) in place of the
// current folder and "８"; a folder that has gone since gives way to the
// current one without a word.
void TestFileDialog::startsWhereTheProgramSays()
{
    // The start values are taken up when a closed dialog opens, and init() has already opened it.
    m_fileDialog->close();
    m_fileDialog->setStartFolder(path("sub/deeper"));
    m_fileDialog->setStartDelay(QStringLiteral("25"));
    m_fileDialog->openDialog();
    QCOMPARE(m_fileDialog->folder(), path("sub/deeper"));
    QCOMPARE(control<QLineEdit>(fileForm::kDelayField)->text(), QStringLiteral("25"));

    m_fileDialog->close();
    // The start folder stays set and now points nowhere, so the next opening has to fall back.
    QVERIFY(QDir(path("sub/deeper")).removeRecursively());
    m_fileDialog->openDialog();
    QCOMPARE(m_fileDialog->folder(), m_dir->path());
    QCOMPARE(texts(control<QListWidget>(fileForm::kFileList)), (QStringList{".hidden", "a.txt"}));
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestFileDialog::saveAndLoadThroughTheButtons()
{
    // The first three characters take two bytes each in code page 932: 81 60, 87 40 and FB FC.
    // With CR LF and "abc" that makes 6 + 2 + 3 = 11 bytes, the size reported on loading.
    const QString text = QStringLiteral("～①髙\r\nabc");
    m_host->setText(text);
    control<QLineEdit>(fileForm::kNameField)->setText("out.txt");
    command(1)->click();
    QVERIFY(m_notifier->texts.isEmpty());
    QVERIFY(!m_fileDialog->isVisible());
    QCOMPARE(contents(path("out.txt")), QByteArray("\x81\x60\x87\x40\xFB\xFC\r\nabc"));

    // Replaced so that the text found afterwards can only have come from the file.
    m_host->setText("earlier text");
    m_fileDialog->openDialog();
    selectFile("out.txt");
    command(2)->click();
    QCOMPARE(m_notifier->texts, QStringList{"File Size: 11"});
    QCOMPARE(m_host->text(), text);
    QVERIFY(!m_fileDialog->isVisible());
}

void TestFileDialog::unmappableTextIsNotSaved()
{
    put(path("a.txt"), "earlier");
    // This wave dash looks like the full-width tilde of the test above but is another character,
    // and it cannot be written in the file's encoding.
    m_host->setText(QStringLiteral("x〜y"));
    selectFile("a.txt");
    command(1)->click();
    QCOMPARE(m_notifier->texts.size(), 1);
    QVERIFY(m_notifier->texts.first().contains(QStringLiteral("〜")));
    // The earlier content must survive, so the text has to be converted before the file is opened
    // for writing: opening it first would already have emptied it.
    QCOMPARE(contents(path("a.txt")), QByteArray("earlier"));
    QVERIFY(m_fileDialog->isVisible());
}

void TestFileDialog::failedSaveKeepsDialogAndFile()
{
    // A folder under the wanted name makes the save fail for root too, which taking away write
    // permission would not.
    QVERIFY(QDir(m_dir->path()).mkdir("taken"));
    m_host->setText("kept");
    control<QLineEdit>(fileForm::kNameField)->setText("taken");
    command(1)->click();
    QCOMPARE(m_notifier->texts.size(), 1);
    QVERIFY2(m_notifier->texts.first().contains(path("taken")), qPrintable(m_notifier->texts.first()));
    QVERIFY(m_fileDialog->isVisible());
    QVERIFY(QFileInfo(path("taken")).isDir());
    QCOMPARE(m_host->text(), QStringLiteral("kept"));
}

void TestFileDialog::binarySaveStaysOpenAndListsTheFile()
{
    // Longer than the three bytes saved over it, so a save that did not cut the file short would
    // leave "3456789" at its end.
    put(path("a.txt"), "0123456789");
    // The length is given because the bytes hold a zero, at which a plain string would end.
    m_host->capturedBytes = QByteArray("\x01\x00\xFE", 3);
    selectFile("a.txt");
    command(4)->click();
    QCOMPARE(m_notifier->texts, QStringList{" 3"});
    QCOMPARE(contents(path("a.txt")), QByteArray("\x01\x00\xFE", 3));
    QVERIFY(m_fileDialog->isVisible());

    // An empty capture is no error: it gives a file of 0 bytes and the count " 0".
    m_host->capturedBytes.clear();
    control<QLineEdit>(fileForm::kNameField)->setText("capture.bin");
    command(4)->click();
    QCOMPARE(m_notifier->texts.last(), QStringLiteral(" 0"));
    QCOMPARE(contents(path("capture.bin")), QByteArray());
    QVERIFY(texts(control<QListWidget>(fileForm::kFileList)).contains("capture.bin"));
    // The list was read again to show the new file, yet the choice made before and the typed name
    // both stay.
    QCOMPARE(control<QListWidget>(fileForm::kFileList)->selectedItems().first()->text(),
             QStringLiteral("a.txt"));
    QCOMPARE(control<QLineEdit>(fileForm::kNameField)->text(), QStringLiteral("capture.bin"));
}

void TestFileDialog::startInAFolderNoPathReaches_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("deeper than PATH_MAX") << false;
    QTest::newRow("removed") << true;
}

// The dialog starts in the program's current folder. Where no path reaches
// it, a name joined to the folder would lead elsewhere: to the root of the
// file system when the folder is taken as empty.
void TestFileDialog::startInAFolderNoPathReaches()
{
    QFETCH(bool, removed);
    const QString name = QStringLiteral("korvela-deep-save.txt");
    // Checked first, so that a file from elsewhere is neither taken for this test's result nor
    // removed by the guard below.
    QVERIFY2(!QFile::exists("/" + name), "left from an earlier run");
    // Set before anything can be saved, so that a file which does land in the root is cleared away
    // even when a check fails.
    const auto atRoot = qScopeGuard([name] { QFile::remove("/" + name); });
    // init() has already opened the dialog in a good folder; it must open again from the bad one.
    m_fileDialog->close();
    m_notifier->texts.clear();

    std::optional<DeepFolder> deep;
    QString expected;
    if (removed) {
        QVERIFY(QDir(m_dir->path()).mkdir("gone"));
        // Linux lets a process stay in a folder that has been removed. Asking for its path then
        // fails with "No such file or directory", which the expected message quotes.
        QVERIFY(QDir::setCurrent(path("gone")));
        QVERIFY(QDir(m_dir->path()).rmdir("gone"));
        expected = QStringLiteral("現在のフォルダがわかりません: No such file or directory");
    } else {
        deep.emplace(m_dir->path());
        QVERIFY(deep->isValid());
        // The file is really there, so a load that fails shows that the folder could not be
        // reached and not that the name was missing.
        QVERIFY(deep->put(qPrintable(name), "deep text"));
        // By descriptor, since chdir() would need the path that is too long.
        QCOMPARE(::fchdir(deep->fd()), 0);
        expected = "フォルダ " + deep->path() + " を開けません: File name too long";
    }
    // Declared after `deep`, so it runs before it: the process leaves the deep folder before
    // DeepFolder removes it.
    const auto back = qScopeGuard([this] { QDir::setCurrent(m_dir->path()); });

    m_fileDialog->openDialog();
    QCOMPARE(m_notifier->texts, QStringList{expected});
    QCOMPARE(m_fileDialog->folder(), removed ? QString() : deep->path());
    QCOMPARE(control<QListWidget>(fileForm::kFileList)->count(), 0);
    auto *drive1 = control<QComboBox>(fileForm::kDriveList);
    // No drive is shown as current when the folder cannot be opened.
    QCOMPARE(drive1->currentIndex(), -1);

    m_host->setText("area");
    m_host->capturedBytes = "bytes";
    control<QLineEdit>(fileForm::kNameField)->setText(name);
    // Both saves and the load must repeat the message given on opening, and the loop checks that
    // none of them closes the dialog or adds a second message.
    for (int button : {1, 4, 2}) {
        m_notifier->texts.clear();
        command(button)->click();
        QCOMPARE(m_notifier->texts, QStringList{expected});
        QVERIFY(m_fileDialog->isVisible());
    }
    // The text area is as it was, so the load did not empty it before failing.
    QCOMPARE(m_host->text(), QStringLiteral("area"));
    QVERIFY(!QFile::exists("/" + name));

    // Any drive leads out, and the commands work there again.
    drive1->setCurrentIndex(drive1->findText("/"));
    QCOMPARE(m_fileDialog->folder(), QStringLiteral("/"));
    m_notifier->texts.clear();
    // The name box was filled above, yet the answer is that no file is chosen: loading goes by the
    // file list, not by the name box.
    command(2)->click();
    QCOMPARE(m_notifier->texts, QStringList{"ファイルが選択されていません"});
}

// Run as root, a file of another user stays theirs, and private.
void TestFileDialog::saveKeepsAnotherUsersFileTheirs()
{
    if (::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    const QByteArray name = QFile::encodeName(path("theirs.txt"));
    put(path("theirs.txt"), "their text");
    // Given away after it is written, while root can still change owner and mode freely. 65534
    // serves as a user other than the one running the test.
    QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(name.constData(), 0600), 0);

    m_host->setText("new text");
    control<QLineEdit>(fileForm::kNameField)->setText("theirs.txt");
    command(1)->click();
    QVERIFY2(m_notifier->texts.isEmpty(), qPrintable(m_notifier->texts.join('|')));
    QVERIFY(!m_fileDialog->isVisible());
    QCOMPARE(contents(path("theirs.txt")), QByteArray("new text"));
    struct stat info;
    QCOMPARE(::stat(name.constData(), &info), 0);
    // A save that put a new file in place of the old one would leave it to root, unless it carried
    // owner, group and mode over.
    QCOMPARE(info.st_uid, uid_t(65534));
    QCOMPARE(info.st_gid, gid_t(65534));
    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestFileDialog::saveOverAFifoIsRefused_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("保存") << 1;
    QTest::newRow("バイナリ保存") << 4;
}

void TestFileDialog::saveOverAFifoIsRefused()
{
    QFETCH(int, button);
    const QByteArray name = QFile::encodeName(path("pipe"));
    // Opening a FIFO for writing waits until somebody reads it. The refusal therefore has to come
    // before such an open, or the click would not return.
    QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    m_fileDialog->setFolder(m_dir->path());
    m_host->setText("area");
    control<QLineEdit>(fileForm::kNameField)->setText("pipe");
    command(button)->click();
    QVERIFY(!m_notifier->texts.isEmpty());
    // The last message is compared because the binary save first tells its byte count and then the
    // failure.
    QCOMPARE(m_notifier->texts.last(),
             "ファイル " + path("pipe") +
                 " は通常のファイルではないため書き込みません: FIFO (名前付きパイプ)");
    QVERIFY(m_fileDialog->isVisible());
    struct stat info;
    QCOMPARE(::lstat(name.constData(), &info), 0);
    // Looked at with lstat and still a FIFO, so it was not replaced by an ordinary file either.
    QVERIFY(S_ISFIFO(info.st_mode));
    // QDir::System is needed for a FIFO to be listed at all. The full list also shows that no
    // temporary file was left behind.
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{".hidden", "a.txt", "pipe", "sub", "sub2"}));
}

// A name from "/" on is a path of the operator's own: the file goes there,
// and a message names that path, not one joined to the folder.
void TestFileDialog::absoluteNameIsTakenAsTyped()
{
    // The current folder differs from the one in the typed path, so a name joined to the folder
    // would miss the expected place.
    enterFolder("sub");
    m_host->setText("kept");
    control<QLineEdit>(fileForm::kNameField)->setText(path("sub2/keep.txt"));
    command(1)->click();
    QVERIFY2(m_notifier->texts.isEmpty(), qPrintable(m_notifier->texts.join('|')));
    QCOMPARE(contents(path("sub2/keep.txt")), QByteArray("kept"));

    // The successful save closed the dialog, and opening it again returns to the start folder,
    // hence the second move into "sub".
    m_fileDialog->openDialog();
    enterFolder("sub");
    const QString missing = path("missing/keep.bin");
    control<QLineEdit>(fileForm::kNameField)->setText(missing);
    command(4)->click();
    QCOMPARE(m_notifier->texts.size(), 2); // the count, then the failure
    QVERIFY2(m_notifier->texts.last().startsWith("ファイル " + missing + " を開けません: "),
             qPrintable(m_notifier->texts.last()));
    QVERIFY(m_fileDialog->isVisible());
}

void TestFileDialog::commandsWithoutAName_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");
    // Two messages for two sources: the saves, 1 and 4, need a name in the box, while the load and
    // the uploads need a row chosen in the list.
    const QString noName = QStringLiteral("ファイル名が空です");
    const QString noFile = QStringLiteral("ファイルが選択されていません");
    QTest::newRow("保存") << 1 << noName;
    QTest::newRow("入力") << 2 << noFile;
    QTest::newRow("テキストファイル転送") << 3 << noFile;
    QTest::newRow("バイナリ保存") << 4 << noName;
    QTest::newRow("バイナリファイル転送") << 5 << noFile;
    QTest::newRow("データファイル転送") << 6 << noFile;
}

void TestFileDialog::commandsWithoutAName()
{
    QFETCH(int, button);
    QFETCH(QString, message);
    // With the port open, the message about a closed port cannot take the place of the one
    // expected here.
    QVERIFY(m_port->setPortOpen(true));
    m_host->setText("area");
    command(button)->click();
    QCOMPARE(m_notifier->texts, QStringList{message});
    QVERIFY(m_fileDialog->isVisible());
    QVERIFY(m_port->outputs.isEmpty());
    QCOMPARE(m_host->text(), QStringLiteral("area"));
    // Still the two files made by init(), ".hidden" and "a.txt", so no nameless or stray file was
    // written.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestFileDialog::nameNotUtf8IsListedAndRefused_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("入力") << 2;
    QTest::newRow("テキストファイル転送") << 3;
    QTest::newRow("データファイル転送") << 6;
}

// Names are bytes on Linux; one that is not UTF-8 is shown with U+FFFD, and
// since that shown name is another file's, using it says why it cannot open.
void TestFileDialog::nameNotUtf8IsListedAndRefused()
{
    QFETCH(int, button);
    const QByteArray folder = QFile::encodeName(m_dir->path());
    // The temporary folder cannot remove what QDir does not list.
    const auto removeThem = qScopeGuard([folder] {
        ::unlink((folder + "/b\xff.txt").constData());
        ::unlink((folder + "/\x82\xa0").constData());
        ::rmdir((folder + "/dir\xfe").constData());
    });
    // 0xFF never occurs in UTF-8, and 0x82 0xA0 are two continuation bytes with no lead byte
    // before them, so they are shown as two U+FFFD. The files are made with open() because a
    // QString could not carry these names.
    for (const QByteArray &name : {QByteArray("b\xff.txt"), QByteArray("\x82\xa0")}) {
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "secret", 6), ssize_t(6));
        ::close(fd);
    }
    // A folder with such a name must not disturb the listing or show up among the files.
    QVERIFY(::mkdir((folder + "/dir\xfe").constData(), 0755) == 0);
    m_fileDialog->setFolder(m_dir->path());
    const QString bad = QStringLiteral("b\uFFFD.txt");
    QCOMPARE(texts(control<QListWidget>(fileForm::kFileList)),
             (QStringList{".hidden", "a.txt", bad, QStringLiteral("\uFFFD\uFFFD")}));

    QVERIFY(m_port->setPortOpen(true));
    m_host->setText("area");
    selectFile(bad);
    command(button)->click();
    // The message names the file as it is shown, since its true bytes cannot be put in a text.
    QCOMPARE(m_notifier->texts,
             QStringList{"ファイル " + path(bad) +
                         " を開けません: 名前が UTF-8 ではないため、表示した名前では開けません。"
                         "ファイル名を変えてください。"});
    QVERIFY(m_fileDialog->isVisible());
    QVERIFY(m_port->outputs.isEmpty());
    QCOMPARE(m_host->text(), QStringLiteral("area"));

    // The files beside it still work.
    m_notifier->texts.clear();
    selectFile("a.txt");
    command(2)->click();
    QVERIFY(m_notifier->texts.size() == 1); // the size box only
    QCOMPARE(m_host->text(), QStringLiteral("A"));
}

void TestFileDialog::uploads_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QString>("counter");

    // A lead byte followed by a "z" could be read as one character of two bytes. The text upload
    // must not join them: it sends 21 writes of one byte.
    QByteArray bytes = "AB\x81" + QByteArray(18, 'z'); // 21, some with a 0x81 lead byte among them
    QList<QByteArray> singles;
    for (char b : bytes)
        singles << QByteArray(1, b);
    QTest::newRow("text file, byte by byte") << 3 << bytes << singles << " 21";

    // A comma within quotes does not divide, so the first line has three items: a, b and "c,d"
    // without its quotes. An item goes out with a CR after it, whether a comma or a line end
    // closed it.
    QByteArray items = "a,b,\"c,d\"\r\n";
    QList<QByteArray> itemUnits;
    for (int i = 0; i < 7; ++i)
        items += "e\r\n";
    itemUnits << "a\r"
              << "b\r"
              << "c,d\r";
    for (int i = 0; i < 7; ++i)
        itemUnits << "e\r";
    QList<QByteArray> first20 = itemUnits;
    // 3 items and 7 lines of "e" make 10, so the loop adds 10 lines of "f" and reaches 20.
    while (first20.size() < 20) {
        items += "f\r\n";
        first20 << "f\r";
    }
    QTest::newRow("data file, item by item") << 6 << items << first20 << " 20";

    // Bytes that are no code page 932 character go out unchanged.
    QTest::newRow("data file, bytes as they stand")
        << 6 << QByteArray("\x41\x80\x42\x2c\x43\xff\x0d\x0a")
        << QList<QByteArray>{"\x41\x80\x42\r", "\x43\xff\r"} << " 2";

    // 600 bytes go as one block of 512 and one of 88. The count box stays empty, as the block
    // upload does not write to it.
    const QByteArray block(600, '\xA5');
    QTest::newRow("binary file in blocks")
        << 5 << block << QList<QByteArray>{block.left(512), block.mid(512)} << "";
}

void TestFileDialog::uploads()
{
    QFETCH(int, button);
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QString, counter);

    put(path("up.dat"), file);
    // Has the folder read again, so that the file just written is in the list.
    m_fileDialog->setFolder(m_dir->path());
    selectFile("up.dat");
    QVERIFY(m_port->setPortOpen(true));
    control<QLineEdit>(fileForm::kDelayField)->setText("2");

    QStringList enabledMeanwhile;
    // Looks at the buttons on every turn while the upload runs. It refers to local variables of
    // this test, which is why init() clears it for the next one. The block upload is over before
    // the first turn, so for that row it is not called.
    m_eachTurn = [&] {
        for (int n = 1; n <= 6; ++n) {
            if (command(n)->isEnabled())
                enabledMeanwhile << command(n)->objectName();
        }
    };

    const auto start = m_clock->now();
    command(button)->click();
    // The click returns with a paced upload running; blocks the line takes
    // at once are all handed over by then.
    QCOMPARE(m_fileDialog->upload().isRunning(), button != 5);
    finishUpload();
    const auto elapsed = m_clock->now() - start;

    QVERIFY2(m_notifier->texts.isEmpty(), qPrintable(m_notifier->texts.join('|')));
    QCOMPARE(m_port->outputs, sent);
    QCOMPARE(control<QLineEdit>(fileForm::kCountField)->text(), counter);
    QCOMPARE(enabledMeanwhile, QStringList());
    for (int n = 1; n <= 6; ++n)
        QVERIFY(command(n)->isEnabled());
    // For the blocks the count is in bytes, 600, though the port saw two writes. For the others it
    // equals the number of writes, 21, 20 or 2.
    checkOneUpload(button == 5 ? file.size() : sent.size(), false);
    QVERIFY(!m_fileDialog->isVisible());
    // Paced uploads wait the delay box's 2/100 s after every unit; blocks do not wait.
    if (button != 5) {
        QVERIFY(m_turns >= 1);
        // Measured on the fake clock, which moves on as the timer fires: 21 units at 20 ms must
        // take more than 420 ms.
        QVERIFY(elapsed > sent.size() * std::chrono::milliseconds(20));
    } else {
        QVERIFY(elapsed < std::chrono::milliseconds(20));
    }
}

void TestFileDialog::uploadWithPortClosed()
{
    // A file is chosen, so the closed port is what stands in the way. The choice is made once and
    // has to outlast the three refusals.
    selectFile("a.txt");
    for (int button : {3, 5, 6}) {
        m_notifier->texts.clear();
        command(button)->click();
        QCOMPARE(m_notifier->texts,
                 QStringList{QStringLiteral("シリアルポート /dev/double が閉じています。")});
    }
    QVERIFY(m_port->outputs.isEmpty());
    QVERIFY(m_fileDialog->isVisible());
    // A refused upload never started.
    QCOMPARE(m_starts, 0);
    QVERIFY(m_finishes.empty());
}

void TestFileDialog::uploadLostOnTheWay()
{
    put(path("a.txt"), "abcde");
    selectFile("a.txt");
    QVERIFY(m_port->setPortOpen(true));
    // The third write fails: the line is lost, told once with what went.
    m_port->failOutputAfter(2);
    command(3)->click();
    finishUpload();
    QCOMPARE(m_port->outputs, (QList<QByteArray>{"a", "b"}));
    // One message holds both the lost line and the bytes sent, so the operator does not get a
    // second box for the same event.
    QCOMPARE(m_notifier->texts,
             QStringList{QStringLiteral(
                 "シリアルポート /dev/double との接続が切れました: Input/output error\n"
                 "ポートを閉じました。装置が戻ると開き直します。\n転送を中止しました: 2 バイト送信済み。")});
    QVERIFY(m_fileDialog->isVisible());
    QVERIFY(command(3)->isEnabled());
    // Not marked as stopped: that is kept for an end the operator asked for, while a lost line is
    // given as a failure.
    checkOneUpload(2, false, Failure{Cause::Lost, QStringLiteral("Input/output error")});
}

void TestFileDialog::uploadEndedByExitShowsNothing()
{
    put(path("a.txt"), QByteArray(50, 'q'));
    selectFile("a.txt");
    QVERIFY(m_port->setPortOpen(true));
    // "終了" clicked while the upload runs.
    m_eachTurn = [this] {
        // Cleared first so that the program ends once. finishUpload() runs a copy, so this
        // function outlives the assignment.
        m_eachTurn = nullptr;
        m_host->exitProgram();
    };
    command(3)->click();
    finishUpload();
    QVERIFY(m_host->isEnding());
    QVERIFY(!m_port->portOpen());
    QVERIFY(!m_fileDialog->isVisible());
    // The event loop's first turn is in the pause after the first byte.
    QCOMPARE(m_port->outputs.size(), 1);
    // Closing the port and the dialog would each give a message in the middle of an upload. While
    // the host is ending, neither does.
    QVERIFY2(m_notifier->texts.isEmpty(), qPrintable(m_notifier->texts.join('|')));
}

void TestFileDialog::uploadStoppedByTheOperator_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("held");        // the line holds the 4th unit when the stop comes
    QTest::addColumn<QStringList>("asks"); // "escape" and "close", in order
    QTest::addColumn<QString>("message");

    // Three bytes in all these rows, since the stop comes after the third write. The fourth byte
    // is not counted, even when the port already holds it.
    const QString bytes = QStringLiteral("転送を中止しました: 3 バイト送信済み。");
    QTest::newRow("text file, Escape") << 3 << false << QStringList{"escape"} << bytes;
    QTest::newRow("text file, closed") << 3 << false << QStringList{"close"} << bytes;
    QTest::newRow("text file, held, closed") << 3 << true << QStringList{"close"} << bytes;
    QTest::newRow("data file, closed")
        << 6 << false << QStringList{"close"} << QStringLiteral("転送を中止しました: 3 項目送信済み。");
    // The count is in bytes here: three blocks of 512 make 1536.
    QTest::newRow("binary file, held, Escape")
        << 5 << true << QStringList{"escape"} << QStringLiteral("転送を中止しました: 1536 バイト送信済み。");
    QTest::newRow("binary file, held, closed")
        << 5 << true << QStringList{"close"} << QStringLiteral("転送を中止しました: 1536 バイト送信済み。");
    // The first ends the upload: a second one meets a dialog without one.
    QTest::newRow("text file, Escape, then closed") << 3 << false << QStringList{"escape", "close"} << bytes;
    QTest::newRow("text file, closed, then Escape") << 3 << false << QStringList{"close", "escape"} << bytes;
}

void TestFileDialog::uploadStoppedByTheOperator()
{
    QFETCH(int, button);
    QFETCH(bool, held);
    QFETCH(QStringList, asks);
    QFETCH(QString, message);
    const bool closed = asks.contains(QStringLiteral("close"));

    // Long enough that something is left after three units: six items in the one case, and in the
    // other 5000 bytes, more than four blocks.
    const QByteArray file = button == 6 ? QByteArray("a,b,c,d,e,f\r\n") : QByteArray(5000, 'q');
    put(path("up.dat"), file);
    m_fileDialog->setFolder(m_dir->path());
    selectFile("up.dat");
    QVERIFY(m_port->setPortOpen(true));
    // The line takes three units and holds the fourth.
    if (held)
        m_port->holdLineAfter(button == 5 ? 3 * 512 : 3);
    m_eachTurn = [&] {
        // Waits for the exact moment: three units out and, in the held rows, the fourth already
        // waiting at the port.
        if (m_port->outputs.size() != 3 || (held && m_port->outputWaiting() == 0))
            return;
        // The stop is asked for once. The loop below then makes its requests in a row, without a
        // turn of the event loop between them.
        m_eachTurn = nullptr;
        for (const QString &ask : asks) {
            // Escape reaches the dialog from the file list, which has no use for it.
            if (ask == QLatin1String("escape"))
                QTest::keyClick(control<QListWidget>(fileForm::kFileList), Qt::Key_Escape);
            else
                m_fileDialog->close();
            // The stop is at once, told before the dialog goes.
            QVERIFY(!m_fileDialog->upload().isRunning());
            // Compared after each request, so a second one must not add another message.
            QCOMPARE(m_notifier->texts, QStringList{message});
        }
    };
    command(button)->click();
    finishUpload();

    // The unit that was waiting did not go out while the upload was being ended.
    QCOMPARE(m_port->outputs.size(), 3);
    QCOMPARE(m_notifier->texts, QStringList{message});
    // Escape leaves the dialog open; closing it closes it.
    QCOMPARE(m_fileDialog->isVisible(), !closed);
    QVERIFY(command(button)->isEnabled());
    checkOneUpload(button == 5 ? 1536 : 3, true);
    // What waited is dropped: the line, free again, gets nothing of it.
    QCOMPARE(m_port->outputWaiting(), 0);
    m_port->releaseLine();
    QCOMPARE(m_port->outputs.size(), 3);
    // Escape without an upload closes the dialog, as in any dialog, from
    // whichever control has the focus; it is then no stop of anything.
    if (!closed) {
        QTest::keyClick(control<QListWidget>(fileForm::kFileList), Qt::Key_Escape);
        QVERIFY(!m_fileDialog->isVisible());
        QCOMPARE(m_notifier->texts, QStringList{message});
    }
    // A stopped upload must not keep the dialog from opening again. This time Escape goes to the
    // dialog itself and not to the list.
    m_fileDialog->openDialog();
    QTest::keyClick(m_fileDialog.get(), Qt::Key_Escape);
    QVERIFY(!m_fileDialog->isVisible());
}

void TestFileDialog::lostLineGivesOneMessage()
{
    put(path("a.txt"), "abcde");
    selectFile("a.txt");
    QVERIFY(m_port->setPortOpen(true));
    m_eachTurn = [this] {
        // The line goes between two writes, reported by the port itself, where
        // uploadLostOnTheWay() has a write fail. Both must end in the same message. Asking for an
        // open port keeps the loss from being reported twice.
        if (m_port->outputs.size() == 2 && m_port->portOpen())
            m_port->loseLine(QStringLiteral("Input/output error"));
    };
    command(3)->click();
    finishUpload();
    QCOMPARE(m_port->outputs.size(), 2);
    QCOMPARE(m_notifier->texts,
             QStringList{QStringLiteral(
                 "シリアルポート /dev/double との接続が切れました: Input/output error\n"
                 "ポートを閉じました。装置が戻ると開き直します。\n転送を中止しました: 2 バイト送信済み。")});
    QVERIFY(m_fileDialog->isVisible());
    checkOneUpload(2, false, Failure{Cause::Lost, QStringLiteral("Input/output error")});

    // A loss with no upload running is the host's to tell (the main
    // window's tests check its message): the dialog says nothing.
    QVERIFY(m_port->setPortOpen(true));
    m_notifier->texts.clear();
    m_port->loseLine(QStringLiteral("gone"));
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestFileDialog::absurdDelayIsRefused_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");

    // Builds the expected message for a number outside 0 to 6000, with the field as the dialog is
    // to show it.
    const auto outOfRange = [](const QString &shown) {
        return QStringLiteral("ディレイ %1 は扱えません (0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)")
            .arg(shown);
    };
    QTest::newRow("6001") << 3 << QStringLiteral("6001") << outOfRange("6001");
    QTest::newRow("negative") << 6 << QStringLiteral("-1") << outOfRange("-1");
    // 300 digits, far beyond any integer type. The message shows the first 20 characters, a 1 and
    // 19 zeros, followed by an ellipsis.
    const QString digits = QStringLiteral("1") + QString(299, u'0');
    QTest::newRow("300 digits") << 3 << digits << outOfRange(digits.left(20) + u'…');
    // A hexadecimal number that overflows must be refused as too large, and not wrap round to a
    // small one or to -1. The 20 characters shown include the "&h".
    const QString hex = QStringLiteral("&h") + QString(300, u'F');
    QTest::newRow("hex read as the largest number") << 6 << hex << outOfRange(hex.left(20) + u'…');

    // A field without a number is no pause of 0.
    const QString noNumber =
        QStringLiteral("ディレイ %1 は数値ではありません (0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)");
    QTest::newRow("letters") << 3 << QStringLiteral("abc") << noNumber.arg("abc");
    QTest::newRow("letters, shortened") << 6 << QString(30, u'x') << noNumber.arg(QString(20, u'x') + u'…');
    const QString empty =
        QStringLiteral("ディレイが入力されていません (0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)");
    QTest::newRow("empty") << 3 << QString() << empty;
    // Spaces alone count as an empty field, not as text that is no number.
    QTest::newRow("spaces only") << 6 << QStringLiteral("  ") << empty;
}

void TestFileDialog::absurdDelayIsRefused()
{
    QFETCH(int, button);
    QFETCH(QString, field);
    QFETCH(QString, message);

    selectFile("a.txt");
    QVERIFY(m_port->setPortOpen(true));
    control<QLineEdit>(fileForm::kDelayField)->setText(field);
    command(button)->click();
    QCOMPARE(m_notifier->texts, QStringList{message});
    QVERIFY(m_port->outputs.isEmpty());
    // The delay is checked before the upload begins, so there is no start signal and nothing to
    // clean up after.
    QCOMPARE(m_starts, 0);
    QVERIFY(m_fileDialog->isVisible());
    QVERIFY(command(button)->isEnabled());

    // The block upload takes no pause and goes on.
    m_notifier->texts.clear();
    // The delay box still holds the refused value, which must not hinder an upload that does not
    // use it. "a.txt" holds the one byte "A", so one block goes out.
    command(5)->click();
    QCOMPARE(m_port->outputs, QList<QByteArray>{"A"});
    QVERIFY(m_notifier->texts.isEmpty());
}

// Makes a QApplication, which widgets need, and runs the slots. As the Q_OBJECT class stands in a
// .cpp file, its moc file has to be included below the class.
QTEST_MAIN(TestFileDialog)
#include "tst_file_dialog.moc"
