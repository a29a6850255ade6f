#include "app/program.h"
#include "app/quit_on_signal.h"
#include "main_window/form1.h"
#include "main_window/message_box_notifier.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvela"));

    // The device is the first argument (korvela /dev/ttyUSB0); without one,
    // the first port the system lists.
    const QStringList args = QApplication::arguments();
    const QString device = args.size() > 1 ? args.at(1) : QtSerialPort::defaultDevice();

    QtSerialPort port(device, ApplicationEventPump());
    MessageBoxNotifier notifier;
    SteadyClock clock;
    Program program(port, notifier, clock, ApplicationEventPump());
    notifier.setParent(&program.form1());
    QuitOnSignals(program.form1());
    program.start();
    return QApplication::exec();
}
