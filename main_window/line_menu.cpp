#include "main_window/line_menu.h"

#include "platform/port_list.h"

#include <QAction>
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

} // namespace

LineMenu::LineMenu(SerialPort &port, QWidget *parent) : QMenu(tr("回線"), parent), m_port(port)
{
    setObjectName(QStringLiteral("lineMenu"));
    menuAction()->setObjectName(QStringLiteral("lineMenuTitle"));
    m_portsEnd = addSeparator();
    m_other = addItem(*this, tr("その他のポート…"), "otherPort");
    addSeparator();
    m_dtr = addItem(*this, QStringLiteral("DTR"), "dtr", true);
    m_rts = addItem(*this, QStringLiteral("RTS"), "rts", true);
    addSeparator();
    m_break = addItem(*this, tr("ブレーク送信"), "sendBreak");
    addSeparator();
    m_recordStart = addItem(*this, tr("記録開始…"), "recordStart");
    m_recordStop = addItem(*this, tr("記録停止"), "recordStop");
    m_byteView = addItem(*this, tr("受信データ表示"), "byteView");
    setRecording(false);

    connect(m_other, &QAction::triggered, this, &LineMenu::otherPortAsked);
    connect(m_dtr, &QAction::triggered, this, [this](bool on) { emit outputLineSet(OutputLine::Dtr, on); });
    connect(m_rts, &QAction::triggered, this, [this](bool on) { emit outputLineSet(OutputLine::Rts, on); });
    connect(m_break, &QAction::triggered, this, &LineMenu::breakAsked);
    connect(m_recordStart, &QAction::triggered, this, &LineMenu::recordStartAsked);
    connect(m_recordStop, &QAction::triggered, this, &LineMenu::recordStopAsked);
    connect(m_byteView, &QAction::triggered, this, &LineMenu::byteViewAsked);
    connect(this, &QMenu::aboutToShow, this, &LineMenu::refresh);
    connect(&m_port, &SerialPort::breakEnded, this, [this] { m_break->setEnabled(m_port.portOpen()); });
    // The ports are listed as the menu opens, not now: walking the system's
    // devices takes thousands of file accesses, and nobody sees the items
    // before the menu is open.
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

    const std::optional<bool> dtr = m_port.outputLine(OutputLine::Dtr);
    const std::optional<bool> rts = m_port.outputLine(OutputLine::Rts);
    const FlowControl flow = m_port.handshaking();
    const bool rtsOwned = flow == FlowControl::RtsCts || flow == FlowControl::RtsCtsXonXoff;
    m_dtr->setEnabled(dtr.has_value());
    m_dtr->setChecked(dtr.value_or(false));
    m_rts->setEnabled(rts.has_value() && !rtsOwned);
    m_rts->setChecked(rts.value_or(false));
    m_break->setEnabled(open && !m_port.breakUnderWay());
}

void LineMenu::setRecording(bool recording)
{
    m_recordStart->setEnabled(!recording);
    m_recordStop->setEnabled(recording);
}
