/*
 * Turns the argument list into a filled DeviceOptions or a reason for refusing it, and holds the
 * help text. One loop walks the arguments from left to right: it splits off a value joined with
 * "=", handles the flags, then finds a value for the remaining options and stores it. The first
 * bad argument ends the parse, and whatever was gathered before it is discarded. Paths are stored
 * as text without touching the disk, and a repeated option overwrites its earlier value.
 */
#include "tools/device/options.h"

#include <algorithm>
#include <iterator>

namespace {

// An option whose value is a path, and where the value goes.
struct ValueOption {
    // Includes the leading dashes, since it is compared with the argument after any "=value" has
    // been cut off.
    const char *name;
    // A pointer to member, so that one loop can store the value of any path option without a
    // branch for each.
    QString DeviceOptions::*target;
};

// The parser recognises and stores a path option from its row here alone; the help text is
// separate and has to be kept in step by hand.
constexpr ValueOption kPathOptions[] = {
    {"--image", &DeviceOptions::imagePath},
    {"--link", &DeviceOptions::linkPath},
    {"--log", &DeviceOptions::logPath},
};

} // namespace

// Either options is set and error is empty, or options is empty and error holds the reason.
// Callers must test options before reading it.
ParsedOptions parseDeviceOptions(const QStringList &arguments)
{
    DeviceOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> value;
        // Only the first "=" splits, so "--log=a=b" gives the name "--log" and the value "a=b".
        // Arguments without two leading dashes stay whole, which makes "-h=1" an unknown option.
        if (const qsizetype eq = name.indexOf(u'='); name.startsWith(u"--") && eq > 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        // The loop carries on after a flag, so "--help --bogus" is still refused for its second
        // argument.
        if (name == u"--help" || name == u"-h") {
            options.help = true;
            continue;
        }
        if (name == u"--version") {
            // Tests whether a value was given, not whether it has text: "--version=" is refused
            // too.
            if (value)
                return {{}, QStringLiteral("%1 takes no value").arg(name)};
            options.version = true;
            continue;
        }
        if (name == u"--exit-on-close") {
            if (value)
                return {{}, QStringLiteral("%1 takes no value").arg(name)};
            options.exitOnClose = true;
            continue;
        }

        // Settled before a value is looked for, so that an unknown name at the end of the line is
        // reported as unknown and not as lacking a value.
        const bool isPathOption =
            std::any_of(std::begin(kPathOptions), std::end(kPathOptions),
                        [&](const ValueOption &o) { return name == QLatin1StringView(o.name); });
        if (!isPathOption && name != u"--min-gap")
            return {{}, QStringLiteral("unknown option %1").arg(name)};
        if (!value) {
            if (i + 1 >= arguments.size())
                return {{}, QStringLiteral("%1 needs a value").arg(name)};
            // Advancing i consumes the value, so the loop does not read it again as an option. It
            // is taken as it stands, even when it begins with dashes.
            value = arguments[++i];
        }
        // An empty path in DeviceOptions means that the option was not given, so accepting
        // "--log=" would silently run without a log.
        if (value->isEmpty())
            return {{}, QStringLiteral("%1 needs a value").arg(name)};

        if (name == u"--min-gap") {
            bool ok = false;
            // The whole text must be a decimal number: "50" passes, while "50ms", "1.5" and "-1"
            // are refused. Zero is allowed and equals the default.
            const qint64 ms = value->toLongLong(&ok);
            if (!ok || ms < 0)
                return {{}, QStringLiteral("--min-gap wants whole milliseconds, not \"%1\"").arg(*value)};
            options.minGap = std::chrono::milliseconds(ms);
            continue;
        }
        for (const ValueOption &o : kPathOptions) {
            if (name == QLatin1StringView(o.name))
                options.*o.target = *value;
        }
    }
    return {options, {}};
}

QString deviceHelpText()
{
    // A raw string, printed exactly as laid out here: backslashes stay visible, and a closing
    // parenthesis directly followed by a double quote would end it. It repeats facts held in other
    // code, such as the sample image's size and formula, which must change together with it.
    return QStringLiteral(R"(Usage: korvela-device [OPTIONS]

A simulated device on a serial line, for trying Korvela without a device and
for tests. It opens a pseudo-terminal and answers on it the way a device on an
RS-232 line would. Point Korvela (or any serial program) at the path it prints.

The first line on standard output is the path of the line to open, alone
(for example /dev/pts/7), printed as soon as the line is ready. Everything
else the device has to say goes to standard error.

What the device does with what it receives:
  Received bytes are collected into lines; a line ends at CR, LF or CR LF.
  Every line is sent back followed by CR LF, except these commands:
    DUMP     sends the memory image as two-digit uppercase hexadecimal values,
             each followed by a comma, sixteen values to a line, CR LF after
             every line including a shorter last one ("00,07,0E,...,69,\r\n").
    BIN n    sends the first n bytes of the memory image, raw. An n beyond
             the image's length repeats the image from its start, so BIN 60001
             works with an image of any size.
  The device keeps receiving while a long reply waits for a slow reader.

Options:
  --image FILE     The memory image for DUMP and BIN: the bytes of FILE (which
                   must not be empty). Without it, a built-in sample of 65,536
                   bytes where byte i is (i*7 + i/256) & 0xFF.
  --link PATH      Also make PATH a symbolic link to the line, so that the
                   line has a name that stays the same from run to run. A
                   symbolic link already at PATH is replaced; any other file
                   there is left alone and the device does not start. The
                   link is removed when the device ends.
  --log FILE       Write every received byte to FILE, one line each: the
                   seconds since the device started, with six decimals, and
                   the byte as two uppercase hexadecimal digits
                   ("12.034567 0D"), followed by " dropped" for a byte the
                   slow device ignored (see --min-gap). When the device ends
                   it adds a summary line:
                     total <bytes received> sha256 <hash> dropped <count>
                   The hash (lowercase hexadecimal, as sha256sum prints it)
                   and the total cover every byte that arrived, dropped ones
                   included, so they can be compared with the file that was
                   sent.
  --min-gap MS     Behave as a slow device: a byte that arrives less than MS
                   milliseconds after the previous accepted byte is dropped,
                   neither echoed nor part of a command, and counted. The
                   count is in the log's summary and printed on standard error
                   at the end. A pseudo-terminal delivers a block written at
                   once in one piece, so every byte of such a block after the
                   first is too soon: a paced upload (one byte every 80 ms
                   with --min-gap 50) arrives whole, a block upload does not.
  --exit-on-close  End once the line has been opened and closed again. The
                   device notices an open within about 10 ms; without this
                   option it keeps the line usable across any number of opens
                   and closes.
  --help           Show this text.
  --version        Show the version, the same as Korvela's.

The device ends cleanly on SIGINT (Ctrl+C), SIGTERM or SIGHUP with exit
status 0, removing the link and completing the log. A refused command line
gives status 2, a failure to set up the line, the link, the image or the log
status 1.
)");
}
