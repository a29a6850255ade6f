#include "main_window/form1.h"

#include "platform/codepage932.h"
#include "platform/notifier.h"
#include "platform/number_text.h"
#include "platform/reconnector.h"
#include "platform/serial_port.h"
#include "platform/twips.h"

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
#include <QTextCursor>
#include <QTimer>

namespace {

qreal screenDpi(const QWidget *widget)
{
    const QScreen *screen = widget->screen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

struct Place {
    int left, top, width, height;
};

struct OptionRow {
    const char *name;
    const char16_t *caption;
    const char *value; // the settings field, or the flow code's digit
    Place place;
};

struct FrameRow {
    const char *name;
    const char16_t *caption;
    Place place;
    int first, count; // rows of kOptions
};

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

constexpr ButtonRow kButtons[] = {
    {"Command1", u"送信", {5040, 360, 1455, 375}},
    {"Command2", u"終了", {5040, 3240, 1095, 375}},
    {"Command3", u"setting", {5040, 1320, 1455, 375}},
    {"Command4", u"データ整列", {5040, 1800, 1095, 375}},
    {"Command5", u"text Clear", {5040, 2280, 1095, 375}},
    {"Command6", u"ＣＲ送信", {5040, 840, 1455, 375}},
    {"Command7", u"Binary Data Clear", {5040, 2760, 1095, 375}},
};

constexpr Place kWindow{1305, 1485, 6780, 6540};

// Received text and the capture status are put into the area in batches:
// each insertion costs far more than its characters, and a serial line
// delivers a few kilobytes per read. The delay is below what the eye notices.
constexpr std::chrono::milliseconds kFlushDelay{15};
constexpr qsizetype kFlushSize = 256 * 1024;
constexpr Place kText1{240, 4440, 6255, 1935};

// What the operator can do about a port that would not open, for the reasons
// that have a remedy.
QString openFailureHint(const QString &reason)
{
    if (reason.contains(QLatin1String("Permission denied"))) {
        return QStringLiteral("\n\nシリアルポートを使うには、利用者を dialout グループに加えてから"
                              "ログインし直してください:\n  sudo usermod -aG dialout $USER");
    }
    if (reason.contains(QLatin1String("busy")) || reason.contains(QLatin1String("locking"))) {
        return QStringLiteral("\n\n別のプログラムがこのポートを使っています"
                              " (または /run/lock に古いロックファイルが残っています)。");
    }
    return QString();
}

} // namespace

Form1::Form1(SerialPort &port, Notifier &notifier, QWidget *parent)
    : QMainWindow(parent), m_port(port), m_notifier(notifier)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korvela"));
    buildControls();
    m_flush = new QTimer(this);
    m_flush->setSingleShot(true);
    m_flush->setInterval(kFlushDelay);
    connect(m_flush, &QTimer::timeout, this, &Form1::flushReceived);
    connect(&m_port, &SerialPort::OnComm, this, &Form1::MSComm1_OnComm);
    connect(&m_port, &SerialPort::portLost, this, &Form1::MSComm1_lost);
}

Form1::~Form1() = default;

void Form1::buildControls()
{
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
        m_groups[g] = new QButtonGroup(box);
        m_groups[g]->setObjectName(QString::fromLatin1(frame.name) + QStringLiteral("Group"));
        for (int i = 0; i < frame.count; ++i) {
            const OptionRow &row = kOptions[frame.first + i];
            auto *option = new QRadioButton(QString::fromUtf16(row.caption), box);
            option->setObjectName(QString::fromLatin1(row.name));
            option->setProperty("value", QString::fromLatin1(row.value));
            place(option, row.place);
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
    connect(m_check, &QCheckBox::clicked, this, &Form1::Check1_Click);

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
    tabOrder << buttons[0] << buttons[1] << buttons[2] << buttons[3] << buttons[4] << m_check
             << buttons[5] << buttons[6];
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
    const int textBottom = TwipsToPixels(kText1.top + kText1.height + 120, dpi);
    move(window.topLeft());
    resize(window.width(), std::max(window.height(), menuBar()->sizeHint().height() + textBottom));
}

void Form1::Load()
{
    if (m_port.setPortOpen(true))
        return;
    const QString device = m_port.deviceName();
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
    flushReceived();
    return WithCrLf(m_text->toPlainText());
}

void Form1::setTextAreaText(const QString &text)
{
    LineBreakJoiner joiner;
    dropReceived();
    m_text->setPlainText(joiner.join(text));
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

bool Form1::requirePortOpen()
{
    if (m_port.portOpen())
        return true;
    m_notifier.message(m_port.closedText());
    return false;
}

bool Form1::ApplyLineOptions(bool setInputMode)
{
    auto field = [this](Group g) {
        const QAbstractButton *selected = m_groups[g]->checkedButton();
        return selected ? selected->property("value").toString() : QString();
    };
    const QString baud = field(kBaud);
    const QString data = field(kData);
    const QString stop = field(kStop);
    const QString parity = field(kParity);
    if (QAbstractButton *flow = m_groups[kFlow]->checkedButton()) {
        if (!m_port.setHandshaking(m_groups[kFlow]->id(flow))) {
            m_notifier.message(m_port.errorString());
            return false;
        }
    }
    if (setInputMode)
        m_port.setInputMode(m_check->isChecked() ? 1 : 0);
    if (!m_port.setSettings(baud + u',' + parity + u',' + data + u',' + stop)) {
        m_notifier.message(m_port.errorString());
        return false;
    }
    return true;
}

void Form1::Command1_Click()
{
    if (!requirePortOpen() || !ApplyLineOptions(true))
        return;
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
    if (!m_port.output(QByteArrayView("\r", 1)))
        m_notifier.message(m_port.errorString());
}

void Form1::Command3_Click()
{
    if (!requirePortOpen() || !ApplyLineOptions(false))
        return;
    m_capture.resetCount();
}

void Form1::Check1_Click()
{
    m_port.setInputMode(m_check->isChecked() ? 1 : 0);
}

void Form1::Command2_Click()
{
    if (m_ending)
        return;
    m_ending = true;
    m_port.setPortOpen(false);
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

void Form1::Command5_Click()
{
    dropReceived();
    m_text->clear();
}

void Form1::Command7_Click()
{
    m_capture.clear();
}

void Form1::about_Click()
{
    m_notifier.message(QStringLiteral("Korvela Ver0.2.0\r\n"
                                      "作者: Korvela 開発チーム\r\n"
                                      "制作 Qt %1    2002/10")
                           .arg(QString::fromLatin1(QT_VERSION_STR)),
                       QStringLiteral("Korvela"));
}

void Form1::MSComm1_OnComm()
{
    if (m_port.inputMode() == 0) {
        const QString text = m_port.inputText();
        if (!text.isEmpty())
            appendReceived(text);
        return;
    }
    const QByteArray bytes = m_port.inputBytes();
    if (bytes.isEmpty())
        return;
    m_capture.store(bytes);
    QString status = SignedNumberText(m_capture.CaptureCount) + QStringLiteral("Byte Receive");
    if (m_capture.dropped > 0) {
        status += QStringLiteral("  バッファが一杯です: %1 バイトを捨てました").arg(m_capture.dropped);
    }
    // Only the last count of a burst stays visible; it is written with the
    // next batch of the area.
    dropReceived();
    m_status = status;
    m_statusWaiting = true;
    if (!m_flush->isActive())
        m_flush->start();
}

void Form1::appendReceived(const QString &text)
{
    m_received += m_joiner.join(text);
    if (m_received.size() >= kFlushSize)
        flushReceived();
    else if (!m_flush->isActive())
        m_flush->start();
}

void Form1::dropReceived()
{
    m_received.clear();
    m_statusWaiting = false;
    m_joiner.reset();
}

void Form1::flushReceived()
{
    m_flush->stop();
    if (m_statusWaiting) {
        m_statusWaiting = false;
        m_text->setPlainText(m_status);
    }
    if (m_received.isEmpty())
        return;
    QScrollBar *bar = m_text->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    QTextCursor end(m_text->document());
    end.movePosition(QTextCursor::End);
    end.insertText(m_received);
    m_received.clear();
    if (following)
        bar->setValue(bar->maximum());
}

void Form1::MSComm1_lost(const QString &reason)
{
    if (m_ending)
        return;
    m_notifier.message(QStringLiteral("シリアルポート %1 との接続が切れました: %2\nポートを閉じました。")
                           .arg(m_port.deviceName(), reason)
                       + (ReopensAfterLoss(m_port.deviceName())
                              ? QStringLiteral("装置が戻ると開き直します。")
                              : QStringLiteral("疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。")));
}

void Form1::lineReturned()
{
    m_notifier.notice(QStringLiteral("シリアルポート %1 が戻りました。前と同じ設定 (%2) で開き直しました。")
                          .arg(m_port.deviceName(), m_port.settings()));
}

void Form1::lineRefused(const QString &reason)
{
    m_notifier.notice(QStringLiteral("シリアルポート %1 が戻りましたが、開けません: %2").arg(m_port.deviceName(), reason)
                      + openFailureHint(reason) + QStringLiteral("\n\n開けるようになるまで待ちます。"));
}
