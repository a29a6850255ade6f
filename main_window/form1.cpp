/*
 * Builds the main window from tables of captions and positions, and turns its buttons into
 * operations on one serial port. A send checks that the port is open, writes the chosen line
 * options and then outputs its bytes; a step that fails ends it with a message. Received data is
 * announced by a signal and goes to the view as text or to the capture buffer as bytes, depending
 * on the port's input mode. The constructor leaves the port closed, and Load() opens it. One flag
 * marks the program as ending, so that closing runs once and a later loss of the line goes untold.
 */
#include "main_window/form1.h"

#include "main_window/receive_view.h"

#include "platform/codepage932.h"
#include "platform/notifier.h"
#include "platform/number_text.h"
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
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

namespace {

// The 96 dpi used without a screen makes a pixel 15 twips, as a twip is 1/1440 inch.
qreal screenDpi(const QWidget *widget)
{
    const QScreen *screen = widget->screen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

// Twips, counted from the parent widget: an option's place starts at its frame's corner, a frame's
// at the client area's. Moving a frame therefore moves its options with it.
struct Place {
    int left, top, width, height;
};

struct OptionRow {
    const char *name;
    const char16_t *caption;
    const char *value; // the settings field, or the flow code's digit
    Place place;
};

// A frame owns the slice of kOptions from first to first + count - 1. Inserting an option means
// adjusting the count here and the first of each later frame.
struct FrameRow {
    const char *name;
    const char16_t *caption;
    Place place;
    int first, count; // rows of kOptions
};

// The order matters most in the flow rows: a row's position in its frame becomes its button id,
// and for flow control that id is the handshaking value passed to the port. Option16, third of its
// frame, gives 2. The other frames are read by their value text instead.
constexpr OptionRow kOptions[] = {
    {"Option1", u"300", "300", {120, 240, 855, 180}},
    {"Option2", u"600", "600", {120, 480, 735, 375}},
    {"Option3", u"1200", "1200", {120, 840, 855, 255}},
    {"Option4", u"2400", "2400", {1320, 240, 855, 255}},
    {"Option5", u"4800", "4800", {1320, 480, 1215, 375}},
    {"Option6", u"9600", "9600", {1320, 840, 1215, 255}},
    {"Option7", u"7bits", "7", {120, 240, 735, 255}},
    {"Option8", u"8bits", "8", {1080, 240, 855, 255}},
    {"Option9", u"1", "1", {120, 240, 735, 255}},
    {"Option10", u"2", "2", {960, 240, 735, 255}},
    {"Option11", u"無し", "N", {120, 240, 1575, 255}},
    {"Option12", u"偶数", "E", {120, 600, 1575, 180}},
    {"Option13", u"奇数", "O", {120, 840, 1095, 300}},
    {"Option14", u"Ｎｏｎｅ", "0", {120, 195, 1815, 180}},
    {"Option15", u"Xon/Xoff", "1", {120, 360, 1815, 375}},
    {"Option16", u"RTS", "2", {120, 720, 1455, 255}},
    {"Option17", u"Xon/RTS", "3", {120, 960, 1455, 255}},
};

// Groups in the order the settings fields are read; kFlow is the last.
enum Group { kBaud, kData, kStop, kParity, kFlow };

// Rows stand in the order of Group, since both index m_groups. Frame4, for example, is kParity (3)
// and takes rows 10 to 12, the options N, E and O.
constexpr FrameRow kFrames[] = {
    {"Frame1", u"Baud Rate", {240, 360, 4215, 1215}, 0, 6},
    {"Frame2", u"Data Bits", {240, 1680, 2175, 615}, 6, 2},
    {"Frame3", u"Stpo Bits", {2640, 1680, 1815, 615}, 8, 2},
    {"Frame4", u"Parity", {240, 2520, 1815, 1215}, 10, 3},
    {"Frame5", u"FlowＣｏｎｔｒｏｌ", {2400, 2640, 2055, 1335}, 13, 4},
};

// The options that match the line's starting settings, 9600,N,8,1 with no
// flow control, so the window shows what the line does.
constexpr const char *kStartSelected[] = {"Option6", "Option8", "Option9", "Option11", "Option14"};

struct ButtonRow {
    const char *name;
    const char16_t *caption;
    Place place;
};

// The click handlers are connected by row index in buildControls(), so a row moved here without
// its connection would give a caption another button's action.
constexpr ButtonRow kButtons[] = {
    {"Command1", u"送信", {5040, 360, 1455, 375}},
    {"Command2", u"終了", {5040, 3240, 1095, 375}},
    {"Command3", u"setting", {5040, 1320, 1455, 375}},
    {"Command4", u"データ整列", {5040, 1800, 1095, 375}},
    {"Command5", u"text Clear", {5040, 2280, 1095, 375}},
    {"Command6", u"ＣＲ送信", {5040, 840, 1455, 375}},
    {"Command7", u"Binary Data Clear", {5040, 2760, 1095, 375}},
};

// Left and top are a position on the screen here, not within a parent.
constexpr Place kWindow{1305, 1485, 6780, 6540};

constexpr Place kText1{240, 4440, 6255, 1935};

// Anything but E and O reads as no parity, so N needs no case of its own.
QString parityText(char parity)
{
    switch (parity) {
    case 'E': return QStringLiteral("偶数パリティ");
    case 'O': return QStringLiteral("奇数パリティ");
    default: return QStringLiteral("パリティなし");
    }
}

QString flowText(int handshaking)
{
    switch (handshaking) {
    case HandshakeXonXoff: return QStringLiteral("フロー制御 Xon/Xoff");
    case HandshakeRts: return QStringLiteral("フロー制御 RTS");
    case HandshakeRtsXonXoff: return QStringLiteral("フロー制御 Xon/RTS");
    default: return QStringLiteral("フロー制御なし");
    }
}

// The notice for a line that took a write but kept some values of its own:
// which values it runs with, and which of those asked it cannot take.
QString keptLineText(const LineState &asked, const LineState &runs)
{
    // The two lists grow in step, one entry in each for a value that differs. Asked for 2 stop
    // bits on a line that runs with 1, kept gets "ストップビット 1" and refused "ストップビット 2". With equal
    // states both would stay empty and the sentence would have gaps, so the caller compares the
    // states first.
    QStringList kept;
    QStringList refused;
    auto differ = [&](bool different, const QString &line, const QString &choice) {
        if (different) {
            kept << line;
            refused << choice;
        }
    };
    const LineSettings &a = asked.settings;
    const LineSettings &r = runs.settings;
    differ(a.baud != r.baud, QStringLiteral("%1 ボー").arg(r.baud), QStringLiteral("%1 ボー").arg(a.baud));
    differ(a.dataBits != r.dataBits, QStringLiteral("%1 ビット").arg(r.dataBits),
           QStringLiteral("%1 ビット").arg(a.dataBits));
    differ(a.parity != r.parity, parityText(r.parity), parityText(a.parity));
    differ(a.stopBits != r.stopBits, QStringLiteral("ストップビット %1").arg(r.stopBits),
           QStringLiteral("ストップビット %1").arg(a.stopBits));
    differ(asked.handshaking != runs.handshaking, flowText(runs.handshaking), flowText(asked.handshaking));
    const QString dot = QStringLiteral("・");
    return QStringLiteral("この回線は %1で動作します (%2は使えません)。").arg(kept.join(dot), refused.join(dot));
}

// What the operator can do about a port that would not open, for the reasons
// that have a remedy.
QString openFailureHint(const QString &reason)
{
    // The reason is matched by its English wording; a translated error text would simply get no
    // hint.
    if (reason.contains(QLatin1String("Permission denied"))) {
        return QStringLiteral("\n\nシリアルポートを使うには、利用者を dialout グループに加えてから"
                              "ログインし直してください:\n  sudo usermod -aG dialout $USER");
    }
    if (reason.contains(QLatin1String("busy")) || reason.contains(QLatin1String("locking"))) {
        return QStringLiteral("\n\n別のプログラムがこのポートを使っています"
                              " (または /run/lock に古いロックファイルが残っています)。");
    }
    // An empty hint lets the callers append the result without a test.
    return QString();
}

} // namespace

Form1::Form1(SerialPort &port, Notifier &notifier, QWidget *parent)
    : QMainWindow(parent), m_port(port), m_notifier(notifier)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korvela"));
    buildControls();
    // The view is given m_text, so the controls must exist before it.
    m_view = new ReceiveView(m_text, this);
    connect(&m_port, &SerialPort::OnComm, this, &Form1::MSComm1_OnComm);
    connect(&m_port, &SerialPort::portLost, this, &Form1::MSComm1_lost);
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    // Read once, so that all places and the window size below are scaled alike.
    const qreal dpi = screenDpi(this);
    auto place = [dpi](QWidget *w, const Place &p) {
        w->setGeometry(TwipsRect(p.left, p.top, p.width, p.height, dpi));
    };

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    setCentralWidget(central);

    QList<QWidget *> tabOrder;
    for (int g = 0; g < 5; ++g) {
        const FrameRow &frame = kFrames[g];
        auto *box = new QGroupBox(QString::fromUtf16(frame.caption), central);
        box->setObjectName(QString::fromLatin1(frame.name));
        place(box, frame.place);
        // The group keeps one option checked at a time and answers which one it is;
        // ApplyLineOptions() reads the choice from it. The frame box is its parent and deletes it.
        m_groups[g] = new QButtonGroup(box);
        m_groups[g]->setObjectName(QString::fromLatin1(frame.name) + QStringLiteral("Group"));
        for (int i = 0; i < frame.count; ++i) {
            const OptionRow &row = kOptions[frame.first + i];
            auto *option = new QRadioButton(QString::fromUtf16(row.caption), box);
            option->setObjectName(QString::fromLatin1(row.name));
            // Kept on the button because the caption is not fit for the line: "7bits" has to be
            // sent to the port as "7", and "無し" as "N".
            option->setProperty("value", QString::fromLatin1(row.value));
            place(option, row.place);
            // The id is the position within the frame, not the index in kOptions: Option15 is row
            // 14 but gets id 1, the value for Xon/Xoff.
            m_groups[g]->addButton(option, i);
            tabOrder << option;
            for (const char *selected : kStartSelected) {
                if (qstrcmp(selected, row.name) == 0)
                    option->setChecked(true);
            }
        }
    }

    m_check = new QCheckBox(QStringLiteral("Check1"), central);
    m_check->setObjectName(QStringLiteral("Check1"));
    place(m_check, {240, 3840, 255, 255});
    // The mode follows the box however it changes: a click, the Space key, or
    // the accessibility Toggle action, which emits no clicked.
    connect(m_check, &QCheckBox::toggled, this, &Form1::Check1_Click);

    auto *label1 = new QLabel(QStringLiteral("Binary Mode"), central);
    label1->setObjectName(QStringLiteral("Label1"));
    place(label1, {600, 3840, 1455, 255});
    auto *label2 = new QLabel(QStringLiteral("送受信テキストエリア"), central);
    label2->setObjectName(QStringLiteral("Label2"));
    place(label2, {240, 4200, 1935, 255});

    m_text = new QPlainTextEdit(central);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    place(m_text, kText1);
    tabOrder << m_text;

    // Indexed like kButtons, so buttons[0] is Command1.
    QPushButton *buttons[7] = {};
    for (int i = 0; i < 7; ++i) {
        buttons[i] = new QPushButton(QString::fromUtf16(kButtons[i].caption), central);
        buttons[i]->setObjectName(QString::fromLatin1(kButtons[i].name));
        buttons[i]->setAutoDefault(false);
        place(buttons[i], kButtons[i].place);
    }
    connect(buttons[0], &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(buttons[1], &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(buttons[2], &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(buttons[3], &QPushButton::clicked, this, &Form1::arrangeClicked);
    connect(buttons[4], &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(buttons[5], &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(buttons[6], &QPushButton::clicked, this, &Form1::Command7_Click);
    // The Tab key does not follow the table's order: the check box comes between Command5 and
    // Command6.
    tabOrder << buttons[0] << buttons[1] << buttons[2] << buttons[3] << buttons[4] << m_check
             << buttons[5] << buttons[6];
    // setTabOrder() links one pair at a time, so the chain is built from the front, each widget
    // following one already placed.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    tabOrder.first()->setFocus();

    m_pc21out = menuBar()->addAction(QStringLiteral("ファイル送信：保存：読込"));
    m_pc21out->setObjectName(QStringLiteral("pc21out"));
    connect(m_pc21out, &QAction::triggered, this, &Form1::pc21outClicked);
    QAction *about = menuBar()->addAction(QStringLiteral("ABOUT"));
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QAction::triggered, this, &Form1::about_Click);

    // The window is as large as its design; the menu bar sits above the
    // controls, so the client grows by its height where it would hide Text1.
    const QRect window = TwipsRect(kWindow.left, kWindow.top, kWindow.width, kWindow.height, dpi);
    // The 120 twips leave a gap below the text box. At 96 dpi this is 6495 / 15 = 433 pixels
    // against a window height of 436, so a menu bar of 22 pixels raises the height to 455.
    const int textBottom = TwipsToPixels(kText1.top + kText1.height + 120, dpi);
    move(window.topLeft());
    resize(window.width(), std::max(window.height(), menuBar()->sizeHint().height() + textBottom));
}

// Opens the port and tells the operator why when that fails. The window stays up either way; the
// sending handlers check the port again for themselves.
void Form1::Load()
{
    if (m_port.setPortOpen(true))
        return;
    const QString device = m_port.deviceName();
    // An empty name means there was no device to try, so there is no open error to report.
    if (device.isEmpty()) {
        m_notifier.message(QStringLiteral(
            "シリアルポートが見つかりません。\n装置を korvela /dev/ttyUSB0 のように指定してください。"));
        return;
    }
    const QString reason = m_port.errorString();
    m_notifier.message(QStringLiteral("シリアルポート %1 を開けません: %2").arg(device, reason)
                       + openFailureHint(reason));
}

QString Form1::textAreaText()
{
    return m_view->text();
}

void Form1::setTextAreaText(QString text)
{
    m_view->setText(text);
}

void Form1::setFileCommandEnabled(bool enabled)
{
    m_pc21out->setEnabled(enabled);
}

bool Form1::fileCommandEnabled() const
{
    return m_pc21out->isEnabled();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closing the window from its frame ends the program as "終了" does.
    Command2_Click();
    event->accept();
}

// Tells the operator about a closed port itself, so a caller only has to return on false.
bool Form1::requirePortOpen()
{
    if (m_port.portOpen())
        return true;
    m_notifier.message(m_port.closedText());
    return false;
}

// Writes the chosen options to the port and returns false, with the message already shown, when
// the port refuses them. Both sends pass true to set the input mode from the check box as well;
// "setting" passes false and leaves the mode alone.
bool Form1::ApplyLineOptions(bool setInputMode)
{
    auto field = [this](Group g) {
        const QAbstractButton *selected = m_groups[g]->checkedButton();
        return selected ? selected->property("value").toString() : QString();
    };
    // The fields are read in the order of the frames but joined as baud, parity, data bits, stop
    // bits. The options selected at the start give "9600,N,8,1" with handshaking 0.
    const QString baud = field(kBaud);
    const QString dataBits = field(kData);
    const QString stop = field(kStop);
    const QString parity = field(kParity);
    QAbstractButton *flow = m_groups[kFlow]->checkedButton();
    // With no flow option checked the port keeps its present handshaking, whereas a missing choice
    // in another group leaves its field empty.
    const int handshaking = flow ? m_groups[kFlow]->id(flow) : m_port.handshaking();
    if (setInputMode)
        m_port.setInputMode(m_check->isChecked() ? 1 : 0);
    // One write with everything the options say now: a value the line
    // refused before cannot stand in the way of this one.
    if (!m_port.setLine(baud + u',' + parity + u',' + dataBits + u',' + stop, handshaking)) {
        m_notifier.message(m_port.errorString());
        return false;
    }
    // Reached only after a write the port accepted, so the comparison concerns this choice and not
    // a refused one.
    noticeKeptLine();
    return true;
}

void Form1::noticeKeptLine()
{
    // The options stay as the operator chose them; the notice says what the
    // line kept instead. It comes once for each choice the line keeps
    // something of, not again on every send while nothing changes.
    const LineState asked = m_port.askedLine();
    const LineState runs = m_port.line();
    if (asked == runs) {
        // Forgetting the notice once the line matches lets it come again later: 2 stop bits kept
        // at 1 is told once, choosing 1 resets it, and choosing 2 again is told anew.
        m_keptNotice.reset();
        return;
    }
    const std::pair<LineState, LineState> kept{asked, runs};
    // Both states are compared, so the notice also returns when the same request leaves the line
    // with different values than before.
    if (m_keptNotice == kept)
        return;
    m_keptNotice = kept;
    m_notifier.message(keptLineText(asked, runs));
}

void Form1::Command1_Click()
{
    if (!requirePortOpen() || !ApplyLineOptions(true))
        return;
    // The whole text is encoded before a byte goes out, so one character without a code holds back
    // everything rather than leaving a gap in what is sent. The line options have been applied by
    // then and stay applied. No CR is added; Command6 sends that.
    const Cp932Encoded encoded = EncodeCp932(textAreaText());
    if (!encoded.unmappable.isEmpty()) {
        m_notifier.message(
            QStringLiteral("次の文字は Shift_JIS で表せないため、何も送信しませんでした: %1").arg(encoded.unmappable));
        return;
    }
    if (!m_port.output(encoded.bytes))
        m_notifier.message(m_port.errorString());
}

void Form1::Command6_Click()
{
    if (!requirePortOpen() || !ApplyLineOptions(true))
        return;
    // The length is given, so exactly one byte goes out, without the literal's closing zero.
    if (!m_port.output(QByteArrayView("\r", 1)))
        m_notifier.message(m_port.errorString());
}

// The capture count starts again only when the port took the options. The bytes themselves stay in
// the buffer until new ones overwrite them, unlike with Command7.
void Form1::Command3_Click()
{
    if (!requirePortOpen() || !ApplyLineOptions(false))
        return;
    m_capture.resetCount();
}

void Form1::Check1_Click()
{
    m_port.setInputMode(m_check->isChecked() ? 1 : 0);
    // Text that arrives after a change of mode must not be decoded as the continuation of bytes
    // from before it.
    m_port.restartDecoder();
}

// Ends the program, whether called by the button or by closeEvent().
void Form1::Command2_Click()
{
    if (m_ending)
        return;
    // Set before anything is closed: closeAllWindows() brings a close event to this window, whose
    // handler calls this function again, and the flag makes that inner call return at once. It
    // also silences MSComm1_lost() while the port goes down.
    m_ending = true;
    m_port.setPortOpen(false);
    QApplication::closeAllWindows();
    // Ends the event loop even if a window declined to close.
    QCoreApplication::exit(0);
}

void Form1::Command5_Click()
{
    // Clearing the text box alone would not touch what the view and the decoder hold, so both are
    // reset first. The binary capture is left as it is.
    dropReceived();
    m_port.restartDecoder();
    m_text->clear();
}

void Form1::Command7_Click()
{
    // Zeroes the stored bytes too, where "setting" resets only the counts.
    m_capture.clear();
}

void Form1::about_Click()
{
    // QT_VERSION_STR names the Qt the program was built with, which can differ from the one it
    // runs on.
    m_notifier.message(QStringLiteral("Korvela Ver%1\r\n"
                                      "作者: Korvela 開発チーム\r\n"
                                      "制作 Qt %2    2002/10")
                           .arg(QString::fromLatin1(kKorvelaVersion), QString::fromLatin1(QT_VERSION_STR)),
                       QStringLiteral("Korvela"));
}

// Takes what the port has received. The mode in force now decides how it is read, not the one in
// force when the bytes came in.
void Form1::MSComm1_OnComm()
{
    if (m_port.inputMode() == 0) {
        const QString text = m_port.inputText();
        if (!text.isEmpty())
            m_view->append(text);
        return;
    }
    const QByteArray bytes = m_port.inputBytes();
    if (bytes.isEmpty())
        return;
    m_capture.store(bytes);
    QString status = SignedNumberText(m_capture.CaptureCount) + QStringLiteral("Byte Receive");
    // dropped adds up until the capture is reset, so the warning stays in each later status, with
    // a growing number, until "setting" or "Binary Data Clear".
    if (m_capture.dropped > 0) {
        status += QStringLiteral("  バッファが一杯です: %1 バイトを捨てました").arg(m_capture.dropped);
    }
    m_view->showStatus(status);
}

void Form1::dropReceived()
{
    m_view->drop();
}

// Once the program is ending the loss needs no message.
void Form1::MSComm1_lost(const QString &reason)
{
    // A running upload tells of the loss in its own message.
    if (m_ending || m_port.lossMessageHeld())
        return;
    m_notifier.message(m_port.lostText(reason));
}

void Form1::lineReturned()
{
    // Both values go in with one arg() call, so a percent sign in the device name is not taken for
    // a placeholder.
    m_notifier.notice(QStringLiteral("シリアルポート %1 が戻りました。前と同じ設定 (%2) で開き直しました。")
                          .arg(m_port.deviceName(), m_port.settings()));
}

// Adds the same remedy as a failed Load(), then says that the waiting goes on. Nothing is retried
// here.
void Form1::lineRefused(const QString &reason)
{
    m_notifier.notice(QStringLiteral("シリアルポート %1 が戻りましたが、開けません: %2").arg(m_port.deviceName(), reason)
                      + openFailureHint(reason) + QStringLiteral("\n\n開けるようになるまで待ちます。"));
}
