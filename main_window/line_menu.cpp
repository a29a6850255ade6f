#include "main_window/line_menu.h"

#include "platform/port_list.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>

#include <algorithm>

namespace {

QAction *addItem(QMenu &menu, const QString &text, const char *name, bool checkable = false)
{
    QAction *item = menu.addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(checkable);
    return item;
}

// An item that cannot act now is greyed and says why in its tooltip; one
// that can has none.
void allow(QAction *item, const QString &whyNot)
{
    item->setEnabled(whyNot.isEmpty());
    item->setToolTip(whyNot);
}

} // namespace

LineMenu::LineMenu(SerialPort &port, QWidget *parent) : QMenu(tr("回線"), parent), m_port(port)
{
    setObjectName(QStringLiteral("lineMenu"));
    menuAction()->setObjectName(QStringLiteral("lineMenuTitle"));
    setToolTipsVisible(true);
    m_portsEnd = addSeparator();
    m_other = addItem(*this, tr("その他のポート…"), "otherPort");
    addSeparator();
    m_closePort = addItem(*this, tr("ポートを閉じる"), "closePort");
    m_openPort = addItem(*this, tr("ポートを開く"), "openPort");
    addSeparator();
    m_speedMenu = addMenu(tr("速度"));
    m_speedMenu->setObjectName(QStringLiteral("speedMenu"));
    m_speedMenu->menuAction()->setObjectName(QStringLiteral("speedMenuTitle"));
    // One speed at most is ticked, and none while a designed one is chosen.
    auto *speeds = new QActionGroup(m_speedMenu);
    speeds->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const int baud : kSpeeds) {
        QAction *item = addItem(*m_speedMenu, QString::number(baud), "speed", true);
        item->setObjectName(QStringLiteral("speed%1").arg(baud));
        item->setData(baud);
        speeds->addAction(item);
        m_speedItems.append(item);
    }
    m_chosenSpeed = addItem(*m_speedMenu, QString(), "chosenSpeed", true);
    speeds->addAction(m_chosenSpeed);
    m_speedMenu->addSeparator();
    m_otherSpeed = addItem(*m_speedMenu, tr("その他の速度…"), "otherSpeed");
    showSpeed(std::nullopt);
    addSeparator();
    m_dtr = addItem(*this, QStringLiteral("DTR"), "dtr", true);
    m_rts = addItem(*this, QStringLiteral("RTS"), "rts", true);
    addSeparator();
    m_dropOutput = addItem(*this, tr("送信中止"), "dropOutput");
    m_break = addItem(*this, tr("ブレーク送信"), "sendBreak");
    addSeparator();
    m_recordStart = addItem(*this, tr("記録開始…"), "recordStart");
    m_recordStop = addItem(*this, tr("記録停止"), "recordStop");
    m_byteView = addItem(*this, tr("受信データ表示"), "byteView");
    setRecording(false);

    connect(m_other, &QAction::triggered, this, &LineMenu::otherPortAsked);
    connect(m_closePort, &QAction::triggered, this, &LineMenu::closeAsked);
    connect(m_openPort, &QAction::triggered, this, &LineMenu::openAsked);
    // The tick follows what the main window makes of the choice
    // (showSpeed), not the click: a ticked item stays ticked.
    for (QAction *item : std::as_const(m_speedItems) + QList<QAction *>{m_chosenSpeed}) {
        connect(item, &QAction::triggered, this, [this, item] {
            item->setChecked(!item->isChecked());
            emit speedChosen(item->data().toInt());
        });
    }
    connect(m_otherSpeed, &QAction::triggered, this, &LineMenu::otherSpeedAsked);
    connect(m_dtr, &QAction::triggered, this, [this](bool on) { emit outputLineSet(OutputLine::Dtr, on); });
    connect(m_rts, &QAction::triggered, this, [this](bool on) { emit outputLineSet(OutputLine::Rts, on); });
    connect(m_break, &QAction::triggered, this, &LineMenu::breakAsked);
    connect(m_dropOutput, &QAction::triggered, this, &LineMenu::dropOutputAsked);
    connect(&m_port, &SerialPort::outputWaitingChanged, this, &LineMenu::showOutputWaiting);
    connect(m_recordStart, &QAction::triggered, this, &LineMenu::recordStartAsked);
    connect(m_recordStop, &QAction::triggered, this, &LineMenu::recordStopAsked);
    connect(m_byteView, &QAction::triggered, this, &LineMenu::byteViewAsked);
    connect(this, &QMenu::aboutToShow, this, &LineMenu::refresh);
    connect(&m_port, &SerialPort::breakEnded, this, &LineMenu::showPortState);
    // The ports are listed as the menu opens, not now: walking the system's
    // devices takes thousands of file accesses, and nobody sees the items
    // before the menu is open.
    showPortState();
}

void LineMenu::refresh()
{
    qDeleteAll(m_portItems);
    m_portItems.clear();

    const bool open = m_port.portOpen();
    const QString current = open ? portNode(m_port.deviceName()) : QString();
    QList<ListedPort> ports = listPorts();
    // The open port is listed even where the system lists no such port (a
    // pseudo-terminal, a link to one), so the menu always shows it.
    const bool listed = std::any_of(ports.cbegin(), ports.cend(),
                                    [&](const ListedPort &p) { return portNode(p.path) == current; });
    if (open && !listed)
        ports.prepend({m_port.deviceName(), QString()});
    for (const ListedPort &port : std::as_const(ports)) {
        // The by-id name stays with the adapter whatever number the system
        // gives it, so it is the path opened where there is one.
        const QString text = port.byId.isEmpty()
            ? port.path
            : QStringLiteral("%1  (%2)").arg(port.path, QFileInfo(port.byId).fileName());
        auto *item = new QAction(text, this);
        item->setCheckable(true);
        item->setData(port.byId.isEmpty() ? port.path : port.byId);
        item->setChecked(open && portNode(port.path) == current);
        connect(item, &QAction::triggered, this, [this, item] {
            // A checked item stays checked: choosing the open port again
            // leaves it open.
            item->setChecked(true);
            emit portChosen(item->data().toString());
        });
        insertAction(m_portsEnd, item);
        m_portItems.append(item);
    }
    showPortState();
}

void LineMenu::showPortState()
{
    const bool open = m_port.portOpen();
    const std::optional<bool> dtr = m_port.outputLine(OutputLine::Dtr);
    const std::optional<bool> rts = m_port.outputLine(OutputLine::Rts);
    const FlowControl flow = m_port.handshaking();
    const bool rtsOwned = flow == FlowControl::RtsCts || flow == FlowControl::RtsCtsXonXoff;
    const QString closed = tr("ポートが閉じています。");
    const QString noLines = tr("この回線にはモデム制御線がありません (疑似端末など)。");
    m_dtr->setChecked(dtr.value_or(false));
    allow(m_dtr, !open ? closed : !dtr ? noLines : QString());
    m_rts->setChecked(rts.value_or(false));
    allow(m_rts,
          !open          ? closed
              : !rts     ? noLines
              : rtsOwned ? tr("RTS は RTS/CTS フロー制御が使っています。")
                         : QString());
    allow(m_break, !open ? closed : m_port.breakUnderWay() ? tr("ブレークを送信しています。") : QString());
    showOutputWaiting(m_port.outputWaiting());
    allow(m_closePort, open || (m_returnAwaited && m_returnAwaited()) ? QString() : closed);
    allow(m_openPort,
          open                                ? tr("ポートは開いています。")
              : m_port.deviceName().isEmpty() ? tr("開くポートが指定されていません。")
                                              : QString());
}

void LineMenu::showOutputWaiting(qint64 waiting)
{
    allow(m_dropOutput, waiting > 0 ? QString() : tr("送信を待っているデータはありません。"));
}

void LineMenu::showSpeed(std::optional<int> baud)
{
    bool listed = false;
    for (QAction *item : std::as_const(m_speedItems)) {
        const bool chosen = baud && item->data().toInt() == *baud;
        item->setChecked(chosen);
        listed = listed || chosen;
    }
    const bool other = baud && !listed;
    m_chosenSpeed->setVisible(other);
    m_chosenSpeed->setChecked(other);
    m_chosenSpeed->setData(other ? QVariant(*baud) : QVariant());
    m_chosenSpeed->setText(other ? QString::number(*baud) : QString());
}

void LineMenu::setRecording(bool recording)
{
    allow(m_recordStart, recording ? tr("記録中です。先に「記録停止」で止めてください。") : QString());
    allow(m_recordStop, recording ? QString() : tr("記録していません。"));
}

void LineMenu::setUploadRunning(bool running)
{
    allow(menuAction(), running ? tr("ファイルの転送中は使えません。") : QString());
}
