/*
 * Runs the dialog for saving, loading and uploading files. A command first turns the folder and
 * name on show into a path, telling the operator itself when it cannot, then hands the path to a
 * storage function or to the upload runner. Text and captured bytes come from the host at the
 * moment they are needed. An upload goes on after its command returns, and the runner's signals
 * then disable the buttons, show the count and close the dialog on success. Controls are built
 * before the runner is connected, because its signals act on them.
 */
#include "file_dialog/file_dialog.h"

#include "failure_text/failure_text.h"
#include "file_dialog/dialog_host.h"
#include "file_dialog/dialog_path.h"
#include "file_dialog/folder_browser.h"
#include "file_dialog/storage.h"
#include "file_dialog/upright_button.h"
#include "platform/designer_name.h"
#include "platform/notifier.h"
#include "platform/number_text.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

// The designer's name of every control, given to it as its objectName so that
// automation and the design map to the dialog one to one. This table is the
// one place those names stand.
struct ControlNames {
    const char *window;
    const char *labels[6];
    const char *drives, *folders, *files;
    const char *name, *delay, *count;
    const char *commands[6];
};

// Filled by position, so the entries must keep the order of the struct's fields.
constexpr ControlNames kNames{
    "Form3",
    {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"},
    "Drive1",
    "Dir1",
    "File1",
    "Text1",
    "Text2",
    "Text3",
    {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6"},
};

// The captions are the designed Japanese, translated when the controls are
// built.
struct Caption {
    const char *text;
    Place place;
};

// Places are in twips, 1440 to the inch, and become pixels in buildControls(). At 96 dpi 15 twips
// make one pixel, so this window is 224 by 380 pixels.
constexpr Place kWindow{1140, 1515, 3360, 5700};

constexpr Caption kLabels[6] = {
    {QT_TRANSLATE_NOOP("FileDialog", "Drive"), {120, 120, 1935, 255}},
    {QT_TRANSLATE_NOOP("FileDialog", "Directory"), {120, 720, 1455, 255}},
    {QT_TRANSLATE_NOOP("FileDialog", "File name"), {120, 2280, 1695, 255}},
    {QT_TRANSLATE_NOOP("FileDialog", "new File name"), {120, 3480, 1695, 255}},
    {QT_TRANSLATE_NOOP("FileDialog", "Korvela  ディレイ         ＰＣ２００１では８が標準"),
     {120, 4200, 1215, 735}},
    {QT_TRANSLATE_NOOP("FileDialog", "転送バイト数"), {1680, 4560, 1095, 255}},
};

// The commands, in the order of kNames.commands.
enum Command { kSaveText, kLoadText, kUploadBytes, kSaveCapture, kUploadBlocks, kUploadItems };

// The rows must stand in the order of Command: buttons are built by index but connected by
// enumerator, so two swapped rows would put a caption on the other's action.
constexpr Caption kCommands[6] = {
    {QT_TRANSLATE_NOOP("FileDialog", "保存"), {2400, 240, 375, 615}},
    {QT_TRANSLATE_NOOP("FileDialog", "入力"), {2400, 960, 375, 615}},
    {QT_TRANSLATE_NOOP("FileDialog", "テキストファイル転送"), {2400, 1680, 375, 1935}},
    {QT_TRANSLATE_NOOP("FileDialog", "バイナリ保存"), {2880, 240, 375, 1335}},
    {QT_TRANSLATE_NOOP("FileDialog", "バイナリファイル転送"), {2880, 1680, 375, 1935}},
    {QT_TRANSLATE_NOOP("FileDialog", "データファイル転送"), {2880, 3720, 375, 1815}},
};

constexpr Place kDrives{120, 360, 2175, 300};
constexpr Place kFolders{120, 960, 2175, 1290};
constexpr Place kFiles{120, 2520, 2175, 960};
constexpr Place kName{120, 3720, 2175, 375};
constexpr Place kDelay{120, 5040, 1215, 375};
constexpr Place kCount{1560, 5040, 1095, 375};

// A full-width digit, put in the field as text; the field's text goes to the runner unconverted.
const QString kDelayDefault = QStringLiteral("８");

} // namespace

FileDialog::FileDialog(SerialPort &port, Notifier &notifier, DialogHost &host, Clock &clock, Timer &timer,
                       QWidget *parent)
    : QWidget(parent, Qt::Window), m_port(port), m_notifier(notifier), m_host(host)
{
    setObjectName(nameOf(kNames.window));
    setWindowTitle(tr("送信、入力、保存"));
    // Must precede the connections below, which take m_count as a receiver.
    buildControls();
    m_runner = std::make_unique<UploadRunner>(m_port, m_notifier, clock, timer,
                                              [this] { return m_host.isEnding(); });
    // Another file command would send over the upload, or load and save
    // beside it.
    connect(m_runner.get(), &UploadRunner::started, this, [this] { setCommandsEnabled(false); });
    // The buttons come back whatever the outcome. Only a successful upload closes the dialog from
    // here, and not while the program is ending; otherwise the count stays to be read.
    connect(m_runner.get(), &UploadRunner::finished, this, [this](const UploadOutcome &outcome) {
        setCommandsEnabled(true);
        if (outcome.ok() && !m_host.isEnding())
            close();
    });
    connect(m_runner.get(), &UploadRunner::progress, m_count,
            [this](qint64 count) { m_count->setText(signedNumberText(count)); });
}

FileDialog::~FileDialog() = default;

void FileDialog::buildControls()
{
    // Taken once, so that the window and its controls are scaled alike.
    const qreal dpi = logicalDpiY();
    const QRect window = twipsRect(kWindow, dpi);
    move(window.topLeft());
    resize(window.size());

    // The designed form, in a scroll area that shows its bars only when the
    // dialog is made smaller than its design, on a small screen.
    auto *form = new QWidget;
    // Sized before the scroll area takes it. A scroll area leaves its widget's size alone by
    // default, so a smaller dialog brings up bars instead of squeezing the controls.
    form->resize(window.size());
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the Tab order set below.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(form);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);

    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(tr(kLabels[i].text), form);
        label->setObjectName(nameOf(kNames.labels[i]));
        label->setGeometry(twipsRect(kLabels[i].place, dpi));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_labels[i] = label;
    }
    // The delay label's caption is far longer than its 1215 twips, 81 pixels at 96 dpi, so it must
    // break over several lines.
    m_labels[4]->setWordWrap(true);

    m_drives = new QComboBox(form);
    m_drives->setObjectName(nameOf(kNames.drives));
    m_drives->setGeometry(twipsRect(kDrives, dpi));

    m_folders = new QListWidget(form);
    m_folders->setObjectName(nameOf(kNames.folders));
    m_folders->setGeometry(twipsRect(kFolders, dpi));

    m_files = new QListWidget(form);
    m_files->setObjectName(nameOf(kNames.files));
    m_files->setGeometry(twipsRect(kFiles, dpi));

    auto textBox = [&](const char *name, const Place &place) {
        auto *box = new QLineEdit(form);
        box->setObjectName(nameOf(name));
        box->setGeometry(twipsRect(place, dpi));
        return box;
    };
    m_name = textBox(kNames.name, kName);
    m_delay = textBox(kNames.delay, kDelay);
    m_count = textBox(kNames.count, kCount);

    for (int i = 0; i < 6; ++i) {
        auto *button = new UprightButton(tr(kCommands[i].text), form);
        button->setObjectName(nameOf(kNames.commands[i]));
        button->setGeometry(twipsRect(kCommands[i].place, dpi));
        m_commands[i] = button;
    }
    // The data file upload alone asks for a Shift_JIS font of its own; where
    // that font is missing a monospaced Japanese Gothic stands in.
    QFont gothic = m_commands[kUploadItems]->font();
    gothic.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                        QStringLiteral("VL Gothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    // Set in fractions of a point, as setPointSize() takes whole numbers only. The rest of the
    // font stays as the button had it.
    gothic.setPointSizeF(8.25);
    m_commands[kUploadItems]->setFont(gothic);

    // Labels take no focus; the rest follow the order of the form.
    QWidget *const order[] = {m_drives,
                              m_folders,
                              m_files,
                              m_name,
                              m_commands[kSaveText],
                              m_commands[kLoadText],
                              m_commands[kUploadBytes],
                              m_delay,
                              m_count,
                              m_commands[kSaveCapture],
                              m_commands[kUploadBlocks],
                              m_commands[kUploadItems]};
    // Links each control to its successor and stops one short of the end: 12 controls make 11
    // pairs.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Needs the three lists to exist, since it works on them directly.
    m_browser = new FolderBrowser(m_drives, m_folders, m_files, m_notifier, this);
    // A chosen file's name is copied into the name field, ready for the save commands. Loading and
    // uploading take the browser's selection instead, so editing this field does not change what
    // they read.
    connect(m_browser, &FolderBrowser::fileChosen, m_name, &QLineEdit::setText);

    connect(m_commands[kSaveText], &QPushButton::clicked, this, &FileDialog::saveText);
    connect(m_commands[kLoadText], &QPushButton::clicked, this, &FileDialog::loadText);
    connect(m_commands[kUploadBytes], &QPushButton::clicked, this, &FileDialog::uploadBytes);
    connect(m_commands[kSaveCapture], &QPushButton::clicked, this, &FileDialog::saveCapture);
    connect(m_commands[kUploadBlocks], &QPushButton::clicked, this, &FileDialog::uploadBlocks);
    connect(m_commands[kUploadItems], &QPushButton::clicked, this, &FileDialog::uploadItems);
}

void FileDialog::openDialog()
{
    // Only a hidden dialog is reset. One already on show is just brought forward, so its folder,
    // name and any running upload are left alone.
    if (!isVisible()) {
        startAfresh();
        show();
        return;
    }
    raise();
    activateWindow();
}

void FileDialog::startAfresh()
{
    m_browser->startAfresh(m_startFolder);
    m_name->clear();
    // An empty start value means none was given, and the designed delay is used.
    m_delay->setText(m_startDelay.isEmpty() ? kDelayDefault : m_startDelay);
    m_count->clear();
}

QString FileDialog::delayText() const
{
    return m_delay->text();
}

QString FileDialog::folder() const
{
    return m_browser->folder();
}

void FileDialog::setFolder(const QString &path)
{
    m_browser->setFolder(path);
}

// Shows the browser's message itself when the folder cannot be reached, so a caller only has to
// give up on false.
bool FileDialog::folderReachable()
{
    const QString problem = m_browser->unreachable();
    if (problem.isEmpty())
        return true;
    m_notifier.message(problem);
    return false;
}

// An empty result means the operator has already been told why, so callers return without a
// message of their own. The folder is checked before the selection, which means nothing if the
// folder is gone.
QString FileDialog::selectedPath()
{
    if (!folderReachable())
        return {};
    const QString name = m_browser->selectedFile();
    if (name.isEmpty()) {
        m_notifier.message(tr("ファイルが選択されていません"));
        return {};
    }
    // Built before the check below because the refusal names the full path.
    const QString path = dialogPath(folder(), name);
    if (!m_browser->selectedOpenable()) {
        m_notifier.message(
            tr("ファイル %1 を開けません: 名前が UTF-8 ではないため、表示した名前では開けません。"
               "ファイル名を変えてください。")
                .arg(path));
        return {};
    }
    return path;
}

// Empty means refused and already reported, as with selectedPath().
QString FileDialog::newNamePath()
{
    const QString name = m_name->text();
    if (name.isEmpty()) {
        m_notifier.message(tr("ファイル名が空です"));
        return {};
    }
    // A name such as "/tmp/a.txt" does not depend on the folder shown and works even when that
    // folder is unreachable; "a.txt" needs it.
    if (!isAbsoluteName(name) && !folderReachable())
        return {};
    return dialogPath(folder(), name);
}

void FileDialog::saveText()
{
    const QString path = newNamePath();
    if (path.isEmpty())
        return;
    // The leading :: picks the storage function; without it the name would mean this member, which
    // takes no arguments.
    if (const Result saved = ::saveText(path, m_host.text()); !saved) {
        m_notifier.message(fileFailureText(path, saved.failure()));
        return;
    }
    close();
}

void FileDialog::loadText()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    ResultOf<QString> loaded = ::loadText(path, m_notifier);
    if (!loaded) {
        m_notifier.message(fileFailureText(path, loaded.failure()));
        return;
    }
    // Reached only after the whole file has loaded, so a failed load leaves the text area as it
    // was.
    m_host.setText(std::move(loaded).value());
    close();
}

void FileDialog::saveCapture()
{
    const QString path = newNamePath();
    if (path.isEmpty())
        return;
    // The dialog stays open on success as on failure, unlike after saving text.
    if (const Result saved = ::saveCapture(path, m_host.captured(), m_notifier); !saved) {
        m_notifier.message(fileFailureText(path, saved.failure()));
        return;
    }
    // The dialog stays open, so the new file should be there to pick.
    m_browser->listFiles();
}

void FileDialog::uploadBytes()
{
    upload(UploadRunner::Kind::Bytes);
}

void FileDialog::uploadItems()
{
    upload(UploadRunner::Kind::Items);
}

void FileDialog::uploadBlocks()
{
    upload(UploadRunner::Kind::Blocks);
}

// Shared by the three upload commands, which differ only in kind. The delay is passed as typed,
// and the value start() returns is set aside; the dialog follows the upload through the runner's
// signals.
void FileDialog::upload(UploadRunner::Kind kind)
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    (void)m_runner->start(kind, path, m_delay->text());
}

// Covers the six command buttons only; the lists and fields stay usable during an upload.
void FileDialog::setCommandsEnabled(bool enabled)
{
    for (QPushButton *button : m_commands)
        button->setEnabled(enabled);
}

// Also runs for the close() calls after a save, a load or a finished upload, so stop() is called
// with no upload running too.
void FileDialog::closeEvent(QCloseEvent *event)
{
    // The upload ends here, and its message comes before the dialog goes;
    // after "終了" it ends without one.
    m_runner->stop();
    event->accept();
}

void FileDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the dialog as it closes any dialog; during an upload it
    // stops the upload and the dialog stays, showing what was sent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Asked first because close() would stop the upload as well but take the dialog away.
        // During an upload, it therefore takes a second Escape to close.
        if (m_runner->isRunning())
            m_runner->stop();
        else
            close();
        // Marks the key as used, so it is not passed on to a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
