#include "file_dialog/form3.h"

#include "file_dialog/dialog_path.h"
#include "file_dialog/storage.h"
#include "file_dialog/upload.h"
#include "main_window/form1.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/number_text.h"
#include "platform/serial_port.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

struct Place {
    int left;
    int top;
    int width;
    int height;
};

struct Caption {
    const char16_t *text;
    Place place;
};

constexpr Place kWindow{1140, 1515, 3360, 5700};

constexpr Caption kLabels[6] = {
    {u"Drive", {120, 120, 1935, 255}},
    {u"Directory", {120, 720, 1455, 255}},
    {u"File name", {120, 2280, 1695, 255}},
    {u"new File name", {120, 3480, 1695, 255}},
    {u"Korvela  ディレイ         ＰＣ２００１では８が標準", {120, 4200, 1215, 735}},
    {u"転送バイト数", {1680, 4560, 1095, 255}},
};

constexpr Caption kCommands[6] = {
    {u"保存", {2400, 240, 375, 615}},
    {u"入力", {2400, 960, 375, 615}},
    {u"テキストファイル転送", {2400, 1680, 375, 1935}},
    {u"バイナリ保存", {2880, 240, 375, 1335}},
    {u"バイナリファイル転送", {2880, 1680, 375, 1935}},
    {u"データファイル転送", {2880, 3720, 375, 1815}},
};

constexpr Place kDrive1{120, 360, 2175, 300};
constexpr Place kDir1{120, 960, 2175, 1290};
constexpr Place kFile1{120, 2520, 2175, 960};
constexpr Place kText1{120, 3720, 2175, 375};
constexpr Place kText2{120, 5040, 1215, 375};
constexpr Place kText3{1560, 5040, 1095, 375};

const QString kDelayDefault = QStringLiteral("８");

// Dir1's rows carry the folder they lead to; the first row names the folder
// shown and leads nowhere.
constexpr int kTargetRole = Qt::UserRole;
// Set on a File1 entry whose name, as shown, does not lead back to its file.
constexpr int kUnopenableRole = Qt::UserRole + 1;

QRect pixels(const Place &p, qreal dpi)
{
    return TwipsRect(p.left, p.top, p.width, p.height, dpi);
}

// The buttons are strips too narrow for a line of Japanese, so their captions
// stand upright, one character to a line.
QString uprightCaption(QStringView caption)
{
    QString shown;
    for (QChar c : caption) {
        if (!shown.isEmpty())
            shown += u'\n';
        shown += c;
    }
    return shown;
}

// A button for the narrow upright strips. Its text holds one character a
// line; it is drawn with the lines set as close as the characters' own height
// allows, since the font's full line spacing would let the longer captions
// run past the button's ends.
class UprightButton : public QPushButton
{
public:
    UprightButton(const QString &caption, QWidget *parent)
        : QPushButton(uprightCaption(caption), parent)
    {
        setProperty("caption", caption);
        setAccessibleName(caption);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);

        const QStringList lines = text().split(u'\n');
        const QFontMetricsF metrics(font());
        const qreal margin = 2;
        const qreal room = height() - 2 * margin;
        const qreal step = std::min(metrics.height(), room / lines.size());
        qreal y = margin + (room - step * lines.size()) / 2;
        for (const QString &line : lines) {
            const QRect box = QRectF(0, y, width(), step).toAlignedRect();
            painter.drawItemText(box, Qt::AlignCenter | Qt::TextDontClip, palette(), isEnabled(), line,
                                 QPalette::ButtonText);
            y += step;
        }
    }
};

// Why a folder cannot be shown, or empty when it can.
QString folderProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return QStringLiteral("フォルダ %1 が見つかりません").arg(path);
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("フォルダ %1 を開けません: アクセスが許可されていません").arg(path);
    return {};
}

// Keeps the file commands off for as long as it lives: the dialog's six
// buttons and the main window's menu command.
class CommandsOff
{
public:
    explicit CommandsOff(std::function<void(bool)> setEnabled) : m_setEnabled(std::move(setEnabled))
    {
        m_setEnabled(false);
    }
    ~CommandsOff() { m_setEnabled(true); }
    CommandsOff(const CommandsOff &) = delete;
    CommandsOff &operator=(const CommandsOff &) = delete;

private:
    std::function<void(bool)> m_setEnabled;
};

} // namespace

Form3::Form3(Form1 &main, Clock &clock, EventPump pump, QWidget *parent)
    : QWidget(parent, Qt::Window), m_main(main), m_clock(clock), m_pump(std::move(pump))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("送信、入力、保存"));
    buildControls();
}

Form3::~Form3() = default;

void Form3::buildControls()
{
    const qreal dpi = screen()->logicalDotsPerInch();
    const QRect window = pixels(kWindow, dpi);
    move(window.topLeft());
    resize(window.size());

    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(QString::fromUtf16(kLabels[i].text), this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setGeometry(pixels(kLabels[i].place, dpi));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_labels[i] = label;
    }
    m_labels[4]->setWordWrap(true);

    m_drive1 = new QComboBox(this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setGeometry(pixels(kDrive1, dpi));

    m_dir1 = new QListWidget(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setGeometry(pixels(kDir1, dpi));

    m_file1 = new QListWidget(this);
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setGeometry(pixels(kFile1, dpi));

    auto textBox = [&](const char *name, const Place &place) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(pixels(place, dpi));
        return box;
    };
    m_text1 = textBox("Text1", kText1);
    m_text2 = textBox("Text2", kText2);
    m_text3 = textBox("Text3", kText3);

    for (int i = 0; i < 6; ++i) {
        const QString caption = QString::fromUtf16(kCommands[i].text);
        auto *button = new UprightButton(caption, this);
        button->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        button->setGeometry(pixels(kCommands[i].place, dpi));
        m_commands[i] = button;
    }
    // Command6 alone asks for a Shift_JIS font of its own; where that font is
    // missing a monospaced Japanese Gothic stands in.
    QFont gothic = m_commands[5]->font();
    gothic.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("VL Gothic"),
                        QStringLiteral("Noto Sans Mono CJK JP")});
    gothic.setPointSizeF(8.25);
    m_commands[5]->setFont(gothic);

    // Labels take no focus; the rest follow the order of the form.
    QWidget *const order[] = {m_drive1,      m_dir1,        m_file1,       m_text1,
                              m_commands[0], m_commands[1], m_commands[2], m_text2,
                              m_text3,       m_commands[3], m_commands[4], m_commands[5]};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(m_drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
    connect(m_dir1, &QListWidget::itemActivated, this, &Form3::Dir1_activated);
    connect(m_file1, &QListWidget::itemSelectionChanged, this, &Form3::File1_Click);
    connect(m_file1, &QListWidget::itemClicked, this, &Form3::File1_Click);

    connect(m_commands[0], &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(m_commands[1], &QPushButton::clicked, this, &Form3::Command2_Click);
    connect(m_commands[2], &QPushButton::clicked, this, [this] { runUpload(Upload::Bytes); });
    connect(m_commands[3], &QPushButton::clicked, this, &Form3::Command4_Click);
    connect(m_commands[4], &QPushButton::clicked, this, [this] { runUpload(Upload::Blocks); });
    connect(m_commands[5], &QPushButton::clicked, this, [this] { runUpload(Upload::Items); });
}

void Form3::openDialog()
{
    if (!isVisible()) {
        startAfresh();
        show();
        return;
    }
    raise();
    activateWindow();
}

void Form3::startAfresh()
{
    fillDrives();
    setFolder(QDir::currentPath());
    m_text1->clear();
    m_text2->setText(kDelayDefault);
    m_text3->clear();
}

// The file system's root and every mounted volume that can be read, once each.
void Form3::fillDrives()
{
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    const QSignalBlocker quiet(m_drive1);
    m_drive1->clear();
    for (const QString &root : roots)
        m_drive1->addItem(root, root);
}

void Form3::selectDriveOf(const QString &path)
{
    QStringList roots;
    for (int i = 0; i < m_drive1->count(); ++i)
        roots << m_drive1->itemData(i).toString();
    const QSignalBlocker quiet(m_drive1);
    m_drive1->setCurrentIndex(DriveOf(roots, path));
}

void Form3::setFolder(const QString &path)
{
    m_folder = QDir::cleanPath(QDir(path).absolutePath());
    const QDir dir(m_folder);

    m_dir1->clear();
    auto *here = new QListWidgetItem(m_folder, m_dir1);
    here->setFlags(Qt::ItemIsEnabled);
    QFont bold = here->font();
    bold.setBold(true);
    here->setFont(bold);
    if (!dir.isRoot()) {
        auto *up = new QListWidgetItem(QStringLiteral(".."), m_dir1);
        up->setData(kTargetRole, QDir::cleanPath(m_folder + QStringLiteral("/..")));
    }
    const QStringList folders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : folders) {
        auto *item = new QListWidgetItem(name, m_dir1);
        item->setData(kTargetRole, DialogPath(m_folder, name));
    }

    selectDriveOf(m_folder);
    Dir1_Change();
}

void Form3::Drive1_Change()
{
    const QString root = m_drive1->currentData().toString();
    if (root.isEmpty())
        return;
    if (const QString problem = folderProblem(root); !problem.isEmpty()) {
        m_main.notifier().message(problem);
        selectDriveOf(m_folder);
        return;
    }
    setFolder(root);
}

void Form3::Dir1_activated(QListWidgetItem *item)
{
    const QString target = item->data(kTargetRole).toString();
    if (target.isEmpty())
        return;
    if (const QString problem = folderProblem(target); !problem.isEmpty()) {
        m_main.notifier().message(problem);
        return;
    }
    setFolder(target);
}

void Form3::Dir1_Change()
{
    const QString kept = m_listed == m_folder ? selectedFile() : QString();
    m_listed = m_folder;
    const QSignalBlocker quiet(m_file1);
    m_file1->clear();
    for (const ListedFile &file : FilesIn(m_folder)) {
        auto *item = new QListWidgetItem(file.name, m_file1);
        if (!file.openable)
            item->setData(kUnopenableRole, true);
    }
    // A refresh of the same folder keeps the selection without touching Text1.
    if (!kept.isEmpty()) {
        const QList<QListWidgetItem *> same = m_file1->findItems(kept, Qt::MatchExactly);
        if (!same.isEmpty())
            m_file1->setCurrentItem(same.first());
    }
}

void Form3::File1_Click()
{
    if (const QString name = selectedFile(); !name.isEmpty())
        m_text1->setText(name);
}

QString Form3::selectedFile() const
{
    const QList<QListWidgetItem *> selected = m_file1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

QString Form3::selectedPath()
{
    const QString name = selectedFile();
    if (name.isEmpty()) {
        m_main.notifier().message(QStringLiteral("ファイルが選択されていません"));
        return {};
    }
    if (m_file1->selectedItems().first()->data(kUnopenableRole).toBool()) {
        m_main.notifier().message(
            QStringLiteral("ファイル %1 を開けません: 名前が UTF-8 ではないため、表示した名前では開けません。"
                           "ファイル名を変えてください。")
                .arg(DialogPath(m_folder, name)));
        return {};
    }
    return DialogPath(m_folder, name);
}

QString Form3::newNamePath()
{
    const QString name = m_text1->text();
    if (name.isEmpty()) {
        m_main.notifier().message(QStringLiteral("ファイル名が空です"));
        return {};
    }
    return DialogPath(m_folder, name);
}

void Form3::Command1_Click()
{
    const QString path = newNamePath();
    if (path.isEmpty())
        return;
    if (const QString error = SaveText(path, m_main.textAreaText()); !error.isEmpty()) {
        m_main.notifier().message(error);
        return;
    }
    close();
}

void Form3::Command2_Click()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    LoadedText loaded = LoadText(path, m_main.notifier());
    if (!loaded.error.isEmpty()) {
        m_main.notifier().message(loaded.error);
        return;
    }
    m_main.setTextAreaText(std::move(loaded.text));
    close();
}

void Form3::Command4_Click()
{
    const QString path = newNamePath();
    if (path.isEmpty())
        return;
    const QString error = SaveCapture(path, m_main.capture().captured(), m_main.notifier());
    if (!error.isEmpty()) {
        m_main.notifier().message(error);
        return;
    }
    // The dialog stays open, so the new file should be there to pick.
    Dir1_Change();
}

void Form3::setCommandsEnabled(bool enabled)
{
    for (QPushButton *button : m_commands)
        button->setEnabled(enabled);
    m_main.setFileCommandEnabled(enabled);
}

void Form3::closeEvent(QCloseEvent *event)
{
    // "終了" closes every window under a running upload: the dialog goes
    // at once, and the upload ends on the closed port without a word.
    if (!m_uploading || m_main.isEnding()) {
        m_stop = m_uploading ? Stop::Close : Stop::None;
        event->accept();
        return;
    }
    m_stop = Stop::Close;
    event->ignore();
}

void Form3::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_uploading) {
        if (m_stop == Stop::None)
            m_stop = Stop::Stay;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form3::runUpload(Upload kind)
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    SerialPort &port = m_main.MSComm1();
    if (!port.portOpen()) {
        m_main.notifier().message(port.closedText());
        return;
    }
    // The block upload takes no pause; the others refuse one that would
    // hold the line, and the operator, for longer than a minute a unit.
    std::optional<Clock::Duration> delay;
    if (kind != Upload::Blocks) {
        const QString field = m_text2->text();
        delay = DelayFromField(field);
        if (!delay) {
            const QString shown = field.size() > 20 ? field.left(20) + u'…' : field;
            m_main.notifier().message(
                QStringLiteral("ディレイ %1 は扱えません (0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)").arg(shown));
            return;
        }
    }
    auto file = std::make_shared<FileReader>(path);
    if (!file->error().isEmpty()) {
        m_main.notifier().message(file->error());
        return;
    }

    UploadOutcome outcome;
    std::optional<QString> lost;
    {
        // The event pump runs during the upload; another file command started
        // from there would send over this one.
        const CommandsOff off([this](bool enabled) { setCommandsEnabled(enabled); });
        m_uploading = true;
        m_stop = Stop::None;
        port.holdLossMessage();
        UploadContext context{port, m_clock, m_pump, [this] { return m_stop != Stop::None; }};
        const auto showCount = [this](qint64 count) { m_text3->setText(SignedNumberText(count)); };
        switch (kind) {
        case Upload::Bytes:
            outcome = PacedSend(ByteUnits(FileBytes(file)), *delay, context, showCount);
            break;
        case Upload::Items:
            outcome = PacedSend(ItemUnits(FileBytes(file)), *delay, context, showCount);
            break;
        case Upload::Blocks:
            outcome = BlockUpload(FileBytes(file), context);
            break;
        }
        lost = port.endLossMessageHold();
        m_uploading = false;
    }
    const Stop stop = std::exchange(m_stop, Stop::None);
    // "終了" closes the port under a running upload; the program is ending
    // then and the operator asked for it.
    if (m_main.isEnding())
        return;
    if (outcome.ok()) {
        // Every unit went out; a loss in the last pause is still told.
        if (lost)
            m_main.notifier().message(port.lostText(*lost));
        close();
        return;
    }
    reportUploadFailure(kind, outcome, lost);
    if (stop == Stop::Close)
        close();
}

void Form3::reportUploadFailure(Upload kind, const UploadOutcome &outcome, const std::optional<QString> &lost)
{
    const QString unit = kind == Upload::Items ? QStringLiteral("項目") : QStringLiteral("バイト");
    QString text = QStringLiteral("転送を中止しました: %1 %2送信済み。").arg(outcome.sent).arg(unit);
    // A lost line: the loss and its reason first, then what went out. The
    // upload's own error then only repeats the loss.
    if (lost)
        text = m_main.MSComm1().lostText(*lost) + u'\n' + text;
    else
        text += outcome.error;
    m_main.notifier().message(text);
}
