// How fast the main window takes in a heavy receive, against draining the same
// bytes from the line with plain read(), and how long its event loop stalls
// meanwhile. Prints ratios measured in this one run.

#include "main_window/form1.h"
#include "platform/codepage932.h"
#include "platform/qt_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray textOfSize(qsizetype size)
{
    const QByteArray line = EncodeCp932(u"KORVELA 受信テスト 0123456789 ｱｲｳ 日本語の行です\r\n").bytes;
    QByteArray out;
    out.reserve(size + line.size());
    while (out.size() < size)
        out += line;
    out.truncate(size - size % line.size());
    return out;
}

QByteArray binaryOfSize(qsizetype size)
{
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(i * 131 + i / 7);
    return out;
}

// Reads the program's end of a fresh line with plain read() while a thread
// feeds the far end: the fastest the bytes can come in.
double plainDrainSeconds(const QByteArray &bytes)
{
    PtyPair pty;
    const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    const auto start = Clock::now();
    std::thread writer([&] { pty.write(bytes); });
    qsizetype got = 0;
    char buf[65536];
    while (got < bytes.size()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got += n;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    ::close(fd);
    return seconds;
}

struct Receive {
    double seconds = 0;
    double longestStallMs = 0;
};

// Feeds the far end of a line into Form1 and waits until the window shows it
// all; a 5 ms timer notes how late the event loop lets it fire.
Receive windowReceive(const QByteArray &bytes, bool binary)
{
    PtyPair pty;
    QtSerialPort port(pty.devicePath(), ApplicationEventPump());
    RecordingNotifier notifier;
    Form1 form(port, notifier);
    form.show();
    form.Load();
    port.setInputMode(binary ? 1 : 0);
    auto *text = form.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));

    // The area shows every character plus one block end for each break and
    // one at the end.
    const QString decoded = DecodeCp932(bytes);
    const qsizetype wanted = decoded.size() - decoded.count(u'\n') + 1;
    auto done = [&] {
        if (binary)
            return form.capture().CaptureCount + form.capture().dropped >= bytes.size();
        return text->document()->characterCount() >= wanted;
    };

    Receive result;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    auto last = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        result.longestStallMs =
            std::max(result.longestStallMs, std::chrono::duration<double, std::milli>(now - last).count() - 5.0);
        last = now;
        if (done())
            loop.quit();
    });
    const auto start = Clock::now();
    std::thread writer([&] { pty.write(bytes); });
    tick.start();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    if (!done())
        std::printf("warning: the window did not show everything\n");
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray text4 = textOfSize(4 << 20);
    const QByteArray text1 = textOfSize(1 << 20);
    const QByteArray binary1 = binaryOfSize(1 << 20);

    const double drain4 = plainDrainSeconds(text4);
    const double drainBinary = plainDrainSeconds(binary1);
    const Receive window1 = windowReceive(text1, false);
    const Receive window4 = windowReceive(text4, false);
    const Receive binary = windowReceive(binary1, true);

    std::printf("plain read() drain, 4 MiB text: %.3f s; 1 MiB binary: %.3f s\n", drain4, drainBinary);
    std::printf("window, 1 MiB text: %.3f s; 4 MiB text: %.3f s; 1 MiB binary: %.3f s\n", window1.seconds,
                window4.seconds, binary.seconds);
    std::printf("receive 4MiB text / plain drain ratio: %.2f (goal <= 3)\n", window4.seconds / drain4);
    std::printf("receive binary / plain drain ratio: %.2f\n", binary.seconds / drainBinary);
    std::printf("receive 4MiB/1MiB ratio: %.2f (goal <= 4.5)\n", window4.seconds / window1.seconds);
    std::printf("longest event loop stall: %.1f ms (goal <= 50)\n",
                std::max({window1.longestStallMs, window4.longestStallMs, binary.longestStallMs}));
    return 0;
}
