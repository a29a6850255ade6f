// korvela-ports: prints the serial ports the system lists, one path a line,
// in the order Korvela picks from when no device is named.

#include <QCoreApplication>
#include <QSerialPortInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        std::printf("%s\n", qPrintable(port.systemLocation()));
    return 0;
}
