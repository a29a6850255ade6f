#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// What the command line asks of the simulated device.
struct DeviceOptions {
    QString imagePath; // empty: the built-in sample image
    QString linkPath;  // empty: no symbolic link
    QString logPath;   // empty: no log file
    std::chrono::milliseconds minGap{0};
    bool exitOnClose = false;
    bool help = false;
    bool version = false;
};

// The options, or the reason the command line was refused.
struct ParsedOptions {
    std::optional<DeviceOptions> options;
    QString error;
};

// Reads the arguments after the program name. Each option that takes a value
// accepts it as the next argument or after "=" ("--log FILE", "--log=FILE").
ParsedOptions parseDeviceOptions(const QStringList &arguments);

QString deviceHelpText();
