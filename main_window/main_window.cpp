#include "main_window/main_window.h"

#include "failure_text/failure_text.h"
#include "failure_text/open_failure_text.h"
#include "main_window/form_client.h"
#include "main_window/line_menu.h"
#include "main_window/line_status_bar.h"
#include "main_window/receive_view.h"
#include "main_window/text_area.h"

#include "platform/codepage932.h"
#include "platform/designer_name.h"
#include "platform/notifier.h"
#include "platform/number_text.h"
#include "platform/port_list.h"
#include "platform/reconnector.h"
#include "platform/serial_port.h"
#include "platform/twips.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace {

// The designer's name of every control, given to it as its objectName so that
// automation and the design map to the window one to one. This table is the
// one place those names stand; the tables below go by position in it.
struct ControlNames {
    const char *window, *client;
    const char *frames[5];
    const char *options[17];
    const char *buttons[7];
    const char *binaryMode, *binaryModeLabel, *areaLabel, *area;
    const char *fileCommand, *about;
};

constexpr ControlNames kNames{
    "Form1",
    "Form1Client",
    {"Frame1", "Frame2", "Frame3", "Frame4", "Frame5"},
    {"Option1", "Option2", "Option3", "Option4", "Option5", "Option6", "Option7", "Option8", "Option9",
     "Option10", "Option11", "Option12", "Option13", "Option14", "Option15", "Option16", "Option17"},
    {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7"},
    "Check1",
    "Label1",
    "Label2",
    "Text1",
    "pc21out",
    "about",
};

// The captions are the designed Japanese, translated when the controls are
// built; numbers, bits and names of lines are the same in every language.
struct OptionRow {
    const char *caption;
    const char *value; // the option's value: a number, the parity's letter, the flow code
    Place place;
};

struct FrameRow {
    const char *caption;
    Place place;
    int first, count; // rows of kOptions
};

constexpr OptionRow kOptions[] = {
    {"300", "300", {120, 240, 855, 180}},
    {"600", "600", {120, 480, 735, 375}},
    {"1200", "1200", {120, 840, 855, 255}},
    {"2400", "2400", {1320, 240, 855, 255}},
    {"4800", "4800", {1320, 480, 1215, 375}},
    {"9600", "9600", {1320, 840, 1215, 255}},
    {"7bits", "7", {120, 240, 735, 255}},
    {"8bits", "8", {1080, 240, 855, 255}},
    {"1", "1", {120, 240, 735, 255}},
    {"2", "2", {960, 240, 735, 255}},
    {QT_TRANSLATE_NOOP("MainWindow", "無し"), "N", {120, 240, 1575, 255}},
    {QT_TRANSLATE_NOOP("MainWindow", "偶数"), "E", {120, 600, 1575, 180}},
    {QT_TRANSLATE_NOOP("MainWindow", "奇数"), "O", {120, 840, 1095, 300}},
    {QT_TRANSLATE_NOOP("MainWindow", "Ｎｏｎｅ"), "0", {120, 195, 1815, 180}},
    {"Xon/Xoff", "1", {120, 360, 1815, 375}},
    {"RTS", "2", {120, 720, 1455, 255}},
    {"Xon/RTS", "3", {120, 960, 1455, 255}},
};

// The option groups, in the order of kFrames.
enum Group { kBaud, kData, kStop, kParity, kFlow };

constexpr FrameRow kFrames[] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Baud Rate"), {240, 360, 4215, 1215}, 0, 6},
    {QT_TRANSLATE_NOOP("MainWindow", "Data Bits"), {240, 1680, 2175, 615}, 6, 2},
    {QT_TRANSLATE_NOOP("MainWindow", "Stpo Bits"), {2640, 1680, 1815, 615}, 8, 2},
    {QT_TRANSLATE_NOOP("MainWindow", "Parity"), {240, 2520, 1815, 1215}, 10, 3},
    {QT_TRANSLATE_NOOP("MainWindow", "FlowＣｏｎｔｒｏｌ"), {2400, 2640, 2055, 1335}, 13, 4},
};

// The options that match the line's starting settings, 9600,N,8,1 with no
// flow control, so the window shows what the line does: 9600, 8 bits, 1 stop
// bit, no parity, no flow control.
constexpr int kStartSelected[] = {5, 7, 8, 10, 13};

// The command buttons, in the order of kNames.buttons.
enum Button { kSend, kExit, kSetting, kArrange, kClearText, kSendCr, kClearCapture, kButtonCount };

struct ButtonRow {
    const char *caption;
    Place place;
};

constexpr ButtonRow kButtons[kButtonCount] = {
    {QT_TRANSLATE_NOOP("MainWindow", "送信"), {5040, 360, 1455, 375}},
    {QT_TRANSLATE_NOOP("MainWindow", "終了"), {5040, 3240, 1095, 375}},
    {QT_TRANSLATE_NOOP("MainWindow", "setting"), {5040, 1320, 1455, 375}},
    {QT_TRANSLATE_NOOP("MainWindow", "データ整列"), {5040, 1800, 1095, 375}},
    {QT_TRANSLATE_NOOP("MainWindow", "text Clear"), {5040, 2280, 1095, 375}},
    {QT_TRANSLATE_NOOP("MainWindow", "ＣＲ送信"), {5040, 840, 1455, 375}},
    {QT_TRANSLATE_NOOP("MainWindow", "Binary Data Clear"), {5040, 2760, 1095, 375}},
};

constexpr Place kWindow{1305, 1485, 6780, 6540};
constexpr Place kBinaryMode{240, 3840, 255, 255};
constexpr Place kBinaryModeLabel{600, 3840, 1455, 255};
constexpr Place kAreaLabel{240, 4200, 1935, 255};
constexpr Place kArea{240, 4440, 6255, 1935};

// Leaves a frame's group without a ticked button. An exclusive group lets a
// button go only while it is not exclusive; exclusive again, it keeps none
// ticked until one is.
void untick(QButtonGroup &group)
{
    group.setExclusive(false);
    for (QAbstractButton *button : group.buttons())
        button->setChecked(false);
    group.setExclusive(true);
}

} // namespace

MainWindow::MainWindow(SerialPort &port, Notifier &notifier, QWidget *parent)
    : QMainWindow(parent), m_port(port), m_notifier(notifier)
{
    setObjectName(nameOf(kNames.window));
    setWindowTitle(QStringLiteral("Korvela"));
    // Under the designed form, before the form is sized to make room for it.
    m_status = new LineStatusBar(this);
    setStatusBar(m_status);
    buildControls();
    m_view = new ReceiveView(m_text, this);
    connect(&m_port, &SerialPort::inputWaiting, this, &MainWindow::readInput);
    connect(&m_port, &SerialPort::portLost, this, &MainWindow::lineLost);
    connect(&m_port, &SerialPort::countsChanged, this,
            [this] { m_status->setCounts(m_port.receivedBytes(), m_port.sentBytes()); });
    connect(&m_port, &SerialPort::modemLinesChanged, m_status, &LineStatusBar::setModemLines);
    // A break the operator sent is told once it is over; one that a close or
    // a loss cut short is not, as they tell of themselves.
    connect(&m_port, &SerialPort::breakEnded, this, [this] {
        if (m_breakSent && m_port.portOpen())
            m_status->showNote(tr("ブレークを送信しました (%1 ms)").arg(kBreakMs));
        m_breakSent = false;
    });
    connect(&m_port, &SerialPort::outputWaitingChanged, m_status, &LineStatusBar::setWaiting);
    m_status->setDevice(m_port.deviceName());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    const qreal dpi = logicalDpiY();
    auto place = [dpi](QWidget *w, const Place &p) { w->setGeometry(twipsRect(p, dpi)); };

    // The designed form, in a scroll area that shows its bars only when the
    // window is made smaller than the form can be, on a small screen.
    auto *central = new FormClient;
    central->setObjectName(nameOf(kNames.client));
    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(central);
    setCentralWidget(scroller);

    QList<QWidget *> tabOrder;
    for (int g = 0; g < 5; ++g) {
        const FrameRow &frame = kFrames[g];
        auto *box = new QGroupBox(tr(frame.caption), central);
        box->setObjectName(nameOf(kNames.frames[g]));
        place(box, frame.place);
        m_groups[g] = new QButtonGroup(box);
        m_groups[g]->setObjectName(nameOf(kNames.frames[g]) + QStringLiteral("Group"));
        for (int i = 0; i < frame.count; ++i) {
            const int index = frame.first + i;
            const OptionRow &row = kOptions[index];
            auto *option = new QRadioButton(tr(row.caption), box);
            option->setObjectName(nameOf(kNames.options[index]));
            option->setProperty("value", QString::fromLatin1(row.value));
            place(option, row.place);
            m_groups[g]->addButton(option, i);
            tabOrder << option;
            if (std::find(std::begin(kStartSelected), std::end(kStartSelected), index) !=
                std::end(kStartSelected))
                option->setChecked(true);
        }
    }

    // The box's caption is its designer name: the label beside it says what
    // it is, to the eye; assistive tools hear the label's words as its name.
    m_binaryMode = new QCheckBox(nameOf(kNames.binaryMode), central);
    m_binaryMode->setObjectName(nameOf(kNames.binaryMode));
    m_binaryMode->setAccessibleName(tr("Binary Mode"));
    place(m_binaryMode, kBinaryMode);
    // The input mode is the box's state (readInput); the decoding starts
    // afresh however the box changes: a click, the Space key, or the
    // accessibility Toggle action, which emits no clicked.
    connect(m_binaryMode, &QCheckBox::toggled, this, &MainWindow::binaryModeChanged);

    auto *modeLabel = new QLabel(tr("Binary Mode"), central);
    modeLabel->setObjectName(nameOf(kNames.binaryModeLabel));
    place(modeLabel, kBinaryModeLabel);
    auto *areaLabel = new QLabel(tr("送受信テキストエリア"), central);
    areaLabel->setObjectName(nameOf(kNames.areaLabel));
    place(areaLabel, kAreaLabel);

    m_text = new TextArea(central);
    m_text->setObjectName(nameOf(kNames.area));
    m_text->setAccessibleName(tr("送受信テキストエリア"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    place(m_text, kArea);
    tabOrder << m_text;

    QPushButton *buttons[kButtonCount] = {};
    for (int i = 0; i < kButtonCount; ++i) {
        buttons[i] = new QPushButton(tr(kButtons[i].caption), central);
        buttons[i]->setObjectName(nameOf(kNames.buttons[i]));
        buttons[i]->setAutoDefault(false);
        place(buttons[i], kButtons[i].place);
    }
    connect(buttons[kSend], &QPushButton::clicked, this, &MainWindow::sendArea);
    connect(buttons[kExit], &QPushButton::clicked, this, &MainWindow::exitProgram);
    connect(buttons[kSetting], &QPushButton::clicked, this, &MainWindow::applySettings);
    connect(buttons[kArrange], &QPushButton::clicked, this, &MainWindow::arrange);
    connect(buttons[kClearText], &QPushButton::clicked, this, &MainWindow::clearText);
    connect(buttons[kSendCr], &QPushButton::clicked, this, &MainWindow::sendCarriageReturn);
    connect(buttons[kClearCapture], &QPushButton::clicked, this, &MainWindow::clearCapture);
    m_sendButtons[0] = buttons[kSend];
    m_sendButtons[1] = buttons[kSendCr];
    tabOrder << buttons[kSend] << buttons[kExit] << buttons[kSetting] << buttons[kArrange]
             << buttons[kClearText] << m_binaryMode << buttons[kSendCr] << buttons[kClearCapture];
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    tabOrder.first()->setFocus();

    m_fileCommand = menuBar()->addAction(tr("ファイル送信：保存：読込"));
    m_fileCommand->setObjectName(nameOf(kNames.fileCommand));
    connect(m_fileCommand, &QAction::triggered, this, &MainWindow::openFileDialog);
    QAction *about = menuBar()->addAction(tr("ABOUT"));
    about->setObjectName(nameOf(kNames.about));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    m_lineMenu = new LineMenu(m_port, this);
    menuBar()->addMenu(m_lineMenu);
    connect(m_lineMenu, &LineMenu::portChosen, this, &MainWindow::choosePort);
    connect(m_lineMenu, &LineMenu::otherPortAsked, this, &MainWindow::askOtherPort);
    connect(m_lineMenu, &LineMenu::outputLineSet, this, &MainWindow::setOutputLine);
    connect(m_lineMenu, &LineMenu::breakAsked, this, &MainWindow::sendBreak);
    connect(m_lineMenu, &LineMenu::dropOutputAsked, this, &MainWindow::dropOutput);
    connect(m_lineMenu, &LineMenu::closeAsked, this, &MainWindow::closePort);
    connect(m_lineMenu, &LineMenu::openAsked, this, &MainWindow::reopenPort);
    connect(m_lineMenu, &LineMenu::speedChosen, this, &MainWindow::chooseSpeed);
    connect(m_lineMenu, &LineMenu::otherSpeedAsked, this, &MainWindow::askOtherSpeed);
    // A designed speed ticked takes the place of the menu's.
    connect(m_groups[kBaud], &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked)
            return;
        m_menuSpeed.reset();
        m_lineMenu->showSpeed(std::nullopt);
    });

    // The window is as large as its design; the menu bar sits above the
    // controls, so the client grows by its height where it would hide the
    // text area. The status bar adds its own height below the client.
    const QRect window = twipsRect(kWindow, dpi);
    const int textBottom = twipsToPixels(kArea.top + kArea.height + 120, dpi);
    const int menuHeight = menuBar()->sizeHint().height();
    const int statusHeight = statusBar()->sizeHint().height();
    const QSize client(window.width(), std::max(window.height(), menuHeight + textBottom) - menuHeight);
    // A lower window takes the height from the text area, which keeps three
    // lines; nothing else gives way, so the window keeps its designed width.
    const int threeLines = 3 * m_text->fontMetrics().lineSpacing() + 2 * m_text->frameWidth() +
        2 * qCeil(m_text->document()->documentMargin());
    central->setGrowing(m_text, twipsRect(kArea, dpi), client, threeLines);
    move(window.topLeft());
    resize(client.width(), menuHeight + client.height() + statusHeight);
    setMinimumSize(central->minimumSizeHint() + QSize(0, menuHeight + statusHeight));
}

void MainWindow::openPort()
{
    m_status->setDevice(m_port.deviceName());
    // The line opens with what the options say now; the port closed takes
    // them without writing anything, and the opening writes them.
    // A refused choice keeps the settings the port had; the next send or
    // "setting" writes the options again and tells of it.
    if (!m_port.portOpen())
        (void)m_port.setLine(chosenLine());
    if (const Result opened = m_port.setPortOpen(true); !opened) {
        const QString text = openFailureText(m_port.deviceName(), opened.failure());
        m_status->setState(PortState::CannotOpen, text);
        m_status->setModemLines(std::nullopt);
        m_lineMenu->showPortState();
        m_notifier.message(text);
        return;
    }
    m_status->setState(PortState::Open);
    m_status->setModemLines(m_port.modemLines());
    m_lineMenu->showPortState();
    showLine();
    noticeKeptLine();
}

void MainWindow::choosePort(const QString &device)
{
    if (!lineCommandsAllowed() || device.isEmpty())
        return;
    if (m_port.portOpen() && portNode(device) == portNode(m_port.deviceName()))
        return;
    // A working port is given up only for one that can be opened: a
    // mistyped path, another program's line or one the user may not open
    // leaves it open.
    if (m_port.portOpen()) {
        if (const Result usable = m_port.checkDevice(device); !usable) {
            m_notifier.message(otherPortRefusedText(device, usable.failure(), m_port.deviceName()));
            return;
        }
    }
    // Closing never fails.
    (void)m_port.setPortOpen(false);
    m_port.setDeviceName(device);
    m_keptNotice.portChanged();
    m_status->setLine(std::nullopt);
    openPort();
    emit portChosen();
}

void MainWindow::askOtherPort()
{
    if (!lineCommandsAllowed())
        return;
    auto *box = new QInputDialog(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("otherPortBox"));
    box->setWindowTitle(tr("その他のポート"));
    box->setLabelText(tr("開くポートのパス (疑似端末、リンクも可):"));
    box->setTextValue(m_port.deviceName());
    connect(box, &QInputDialog::textValueSelected, this,
            [this](const QString &path) { choosePort(path.trimmed()); });
    box->open();
}

void MainWindow::closePort()
{
    if (!lineCommandsAllowed())
        return;
    // Closing never fails.
    (void)m_port.setPortOpen(false);
    m_status->setState(PortState::Closed);
    m_status->setModemLines(std::nullopt);
    // Told first: the wait for a lost line ends, and the menu shows it.
    emit portChosen();
    m_lineMenu->showPortState();
}

void MainWindow::reopenPort()
{
    if (!lineCommandsAllowed() || m_port.portOpen())
        return;
    openPort();
    emit portChosen();
}

void MainWindow::chooseSpeed(int baud)
{
    if (!lineCommandsAllowed() || baud <= 0)
        return;
    selectMenuSpeed(baud);
    if (m_port.portOpen())
        (void)applyLineOptions();
}

void MainWindow::askOtherSpeed()
{
    if (!lineCommandsAllowed())
        return;
    auto *box = new QInputDialog(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("otherSpeedBox"));
    box->setWindowTitle(tr("その他の速度"));
    box->setLabelText(tr("回線の速度 (ビット/秒、1 以上の整数):"));
    box->setInputMode(QInputDialog::IntInput);
    box->setIntRange(1, std::numeric_limits<int>::max());
    box->setIntValue(chosenLine().settings.baud);
    connect(box, &QInputDialog::intValueSelected, this, &MainWindow::chooseSpeed);
    box->open();
}

void MainWindow::selectMenuSpeed(int baud)
{
    untick(*m_groups[kBaud]);
    m_menuSpeed = baud;
    m_lineMenu->showSpeed(baud);
}

bool MainWindow::lineCommandsAllowed() const
{
    return !m_ending && fileCommandEnabled();
}

void MainWindow::showLine()
{
    m_status->setLine(m_port.line());
}

void MainWindow::setOutputLine(OutputLine line, bool on)
{
    if (!lineCommandsAllowed())
        return;
    if (const Result set = m_port.setOutputLine(line, on); !set)
        m_notifier.message(lineControlFailureText(m_port.deviceName(), set.failure()));
    m_lineMenu->refresh();
}

void MainWindow::dropOutput()
{
    // An upload drops what waits of it itself, when it stops.
    if (!lineCommandsAllowed())
        return;
    const OutputCut cut = m_port.dropOutput();
    // The line may have taken the rest meanwhile: nothing was dropped then.
    if (cut.dropped > 0)
        m_notifier.message(sendDroppedText(cut.sent, cut.dropped));
}

void MainWindow::sendBreak()
{
    if (!lineCommandsAllowed() || !requirePortOpen())
        return;
    if (const Result sent = m_port.sendBreak(kBreakMs); !sent)
        m_notifier.message(lineControlFailureText(m_port.deviceName(), sent.failure()));
    else
        m_breakSent = true;
    m_lineMenu->refresh();
}

QString MainWindow::textAreaText()
{
    return m_view->text();
}

void MainWindow::setTextAreaText(QString text)
{
    m_notShown = 0;
    m_status->setNotShown(0);
    m_view->setText(text);
}

void MainWindow::setFileCommandEnabled(bool enabled)
{
    const QString uploading = tr("ファイルの転送中です。");
    m_fileCommand->setEnabled(enabled);
    m_fileCommand->setToolTip(enabled ? QString() : uploading);
    m_lineMenu->setUploadRunning(!enabled);
    for (QPushButton *send : m_sendButtons) {
        send->setEnabled(enabled);
        send->setToolTip(enabled ? QString() : uploading);
    }
}

bool MainWindow::fileCommandEnabled() const
{
    return m_fileCommand->isEnabled();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window from its frame ends the program as "終了" does.
    exitProgram();
    event->accept();
}

bool MainWindow::requirePortOpen()
{
    if (m_port.portOpen())
        return true;
    m_notifier.message(portClosedText(m_port.deviceName()));
    return false;
}

LineState MainWindow::chosenLine() const
{
    auto value = [this](Group g) {
        const QAbstractButton *selected = m_groups[g]->checkedButton();
        return selected ? selected->property("value").toString() : QString();
    };
    // A frame without a selection keeps the value the line runs with.
    LineState chosen = m_port.line();
    if (const QString baud = value(kBaud); !baud.isEmpty())
        chosen.settings.baud = baud.toInt();
    else if (m_menuSpeed)
        chosen.settings.baud = *m_menuSpeed;
    if (const QString bits = value(kData); !bits.isEmpty())
        chosen.settings.dataBits = bits.toInt();
    if (const QString bits = value(kStop); !bits.isEmpty())
        chosen.settings.stopBits = bits.toInt();
    if (const QString parity = value(kParity); !parity.isEmpty())
        chosen.settings.parity = parity.front().toLatin1();
    // The flow codes 0 to 3 are in FlowControl's order.
    if (const QString flow = value(kFlow); !flow.isEmpty())
        chosen.handshaking = FlowControl(flow.toInt());
    return chosen;
}

void MainWindow::chooseLine(const LineState &line)
{
    // Ticks the option of `value` in the frame; false when it has none, the
    // frame then left without a selection.
    auto select = [this](Group g, const QString &value) {
        QButtonGroup *group = m_groups[g];
        for (QAbstractButton *button : group->buttons()) {
            if (button->property("value").toString() == value) {
                button->setChecked(true);
                return true;
            }
        }
        untick(*group);
        return false;
    };
    const LineSettings &s = line.settings;
    if (!select(kBaud, QString::number(s.baud)))
        selectMenuSpeed(s.baud);
    select(kData, QString::number(s.dataBits));
    select(kStop, QString::number(s.stopBits));
    select(kParity, QString(QChar::fromLatin1(s.parity)));
    select(kFlow, QString::number(int(line.handshaking)));
}

bool MainWindow::binaryMode() const
{
    return m_binaryMode->isChecked();
}

void MainWindow::setBinaryMode(bool on)
{
    m_binaryMode->setChecked(on);
}

bool MainWindow::applyLineOptions()
{
    // One write with everything the options say now: a value the line
    // refused before cannot stand in the way of this one.
    const Result set = m_port.setLine(chosenLine());
    showLine();
    if (!set) {
        m_notifier.message(portFailureText(m_port.deviceName(), set.failure()));
        return false;
    }
    noticeKeptLine();
    emit lineApplied();
    return true;
}

void MainWindow::noticeKeptLine()
{
    if (const std::optional<QString> notice = m_keptNotice.afterWrite(m_port.askedLine(), m_port.line()))
        m_notifier.message(*notice);
}

void MainWindow::sendArea()
{
    if (!fileCommandEnabled() || !requirePortOpen() || !applyLineOptions())
        return;
    const Cp932Encoded encoded = encodeCp932(textAreaText());
    if (!encoded.unmappable.isEmpty()) {
        m_notifier.message(unmappableSendText(encoded.unmappable));
        return;
    }
    if (const Result sent = m_port.output(encoded.bytes); !sent)
        m_notifier.message(portFailureText(m_port.deviceName(), sent.failure()));
}

void MainWindow::sendCarriageReturn()
{
    if (!fileCommandEnabled() || !requirePortOpen() || !applyLineOptions())
        return;
    if (const Result sent = m_port.output(QByteArrayView("\r", 1)); !sent)
        m_notifier.message(portFailureText(m_port.deviceName(), sent.failure()));
}

void MainWindow::applySettings()
{
    if (!requirePortOpen() || !applyLineOptions())
        return;
    m_capture.resetCount();
}

void MainWindow::binaryModeChanged()
{
    // A lead byte held back before the change cannot join text received after it.
    m_port.restartDecoder();
}

void MainWindow::exitProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    emit ending();
    // Closing never fails.
    (void)m_port.setPortOpen(false);
    m_status->setState(PortState::Closed);
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

void MainWindow::clearText()
{
    m_notShown = 0;
    m_status->setNotShown(0);
    dropReceived();
    m_port.restartDecoder();
    m_view->setText({});
}

void MainWindow::clearCapture()
{
    m_capture.clear();
}

void MainWindow::showAbout()
{
    m_notifier.message(tr("Korvela Ver%1\r\n"
                          "作者: Korvela 開発チーム\r\n"
                          "制作 Qt %2    2002/10")
                           .arg(QString::fromLatin1(kKorvelaVersion), QString::fromLatin1(QT_VERSION_STR)),
                       QStringLiteral("Korvela"));
}

void MainWindow::readInput()
{
    // The box is the input mode: ticked, received bytes go to the capture;
    // otherwise they are text for the area. Nothing else holds the mode.
    if (!m_binaryMode->isChecked()) {
        const QString text = m_port.inputText();
        if (!text.isEmpty())
            showReceived(text);
        return;
    }
    const QByteArray bytes = m_port.inputBytes();
    if (bytes.isEmpty())
        return;
    m_capture.store(bytes);
    QString status = signedNumberText(m_capture.captureCount) + tr("Byte Receive");
    if (m_capture.dropped > 0) {
        status += tr("  バッファが一杯です: %1 バイトを捨てました").arg(m_capture.dropped);
    }
    m_view->showStatus(status);
}

void MainWindow::showReceived(const QString &text)
{
    const qsizetype room = std::max<qsizetype>(0, m_receivedTextLimit - m_view->length());
    if (text.size() <= room && m_notShown == 0) {
        m_view->append(text);
        return;
    }
    // Once text has been left out, nothing after it is shown either: the
    // area never shows received text with a gap in it.
    const qsizetype shown = m_notShown == 0 ? room : 0;
    if (shown > 0)
        m_view->append(QStringView(text).first(shown));
    const bool first = m_notShown == 0;
    m_notShown += text.size() - shown;
    m_status->setNotShown(m_notShown);
    if (first) {
        // Where showing stopped, as the status bar counts the bytes received;
        // how much is not shown grows on the status bar after this box.
        m_notifier.notice(
            tr("送受信テキストエリアが上限 (%1 文字) に達したため、受信 %2 B の時点で"
               "受信テキストの表示を止めました。表示しなかった文字の数はステータスバーの"
               "「未表示」に出ます。\n"
               "回線の記録 (「回線」→「記録開始…」) は受信したすべてのバイトを"
               "残します。text Clear で表示を再開します。")
                .arg(byteCountText(m_receivedTextLimit), byteCountText(m_port.receivedBytes())));
    }
}

void MainWindow::dropReceived()
{
    m_view->drop();
}

void MainWindow::lineLost(const Failure &failure)
{
    // A running upload tells of the loss in its own message. Otherwise the
    // loss is a notice, as the return is: a device that comes and goes while
    // nobody is at the screen leaves one box saying how the line stands now,
    // not a modal box per loss, each holding an event loop of its own.
    m_status->setState(reopensAfterLoss(m_port.deviceName()) ? PortState::WaitingForReturn
                                                             : PortState::Closed,
                       lossReasonText(failure));
    m_status->setModemLines(std::nullopt);
    m_lineMenu->showPortState();
    if (m_ending || (m_lossToldElsewhere && m_lossToldElsewhere()))
        return;
    m_notifier.notice(portLostText(m_port.deviceName(), failure));
}

void MainWindow::lineReturned()
{
    m_status->setState(PortState::Open);
    m_status->setModemLines(m_port.modemLines());
    m_lineMenu->showPortState();
    showLine();
    m_notifier.notice(tr("シリアルポート %1 が戻りました。前と同じ設定 (%2) で開き直しました。")
                          .arg(m_port.deviceName(), m_port.settings()));
}

void MainWindow::lineRefused(const Failure &failure)
{
    m_status->setState(PortState::CannotOpen, openFailureText(m_port.deviceName(), failure));
    m_lineMenu->showPortState();
    m_notifier.notice(returnRefusedText(m_port.deviceName(), failure));
}
