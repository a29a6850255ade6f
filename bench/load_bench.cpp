// What "入力" costs in memory: the peak the process reaches while a text file
// is read, decoded and put into the main window's text area, per byte of the
// file. Each stage runs in a child process of its own, so that memory one
// stage freed cannot hide another's peak. Prints ratios measured in this run.
//   load_bench [MEGABYTES]

#include "bench/bench_support.h"
#include "file_dialog/storage.h"
#include "main_window/main_window.h"
#include "platform/codepage932.h"
#include "platform/file_access.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace {

// Starts the peak resident memory afresh from what is resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

int runStage(const QString &stage, const QString &path)
{
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow form(port, notifier);
    form.show();
    QCoreApplication::processEvents();
    const qint64 before = bench::statusField("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    if (stage == "read") {
        if (!readWholeFile(path))
            return 1;
    } else if (stage == "decode") {
        if (decodeCp932(readWholeFile(path).value()).isEmpty())
            return 1;
    } else if (stage == "load") {
        if (!loadText(path, notifier))
            return 1;
    } else {
        ResultOf<QString> loaded = loadText(path, notifier);
        if (!loaded)
            return 1;
        form.setTextAreaText(std::move(loaded).value());
        QCoreApplication::processEvents(); // the area lays out what it shows
    }
    const qint64 peak = bench::statusField("VmHWM:");
    std::printf("%lld %lld\n", static_cast<long long>(peak - before),
                static_cast<long long>(timer.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 4 && args[1] == "--stage")
        return runStage(args[2], args[3]);

    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 50;
    QTemporaryDir dir;
    const QList<std::pair<const char *, QString>> kinds = {
        {"Japanese and ASCII", QStringLiteral("KORVELA 読込テスト 0123456789 ｱｲｳ 日本語の行です\r\n")},
        {"ASCII only", QStringLiteral("KORVELA load test 0123456789 abc the line\r\n")},
        {"one letter a line", QStringLiteral("a\r\n")},
    };
    // Figures only: what a load costs, with no goal to meet.
    bench::Report report("load_bench");
    for (const auto &[kind, lineText] : kinds) {
        const QString path = dir.filePath("text.txt");
        {
            const QByteArray line = encodeCp932(lineText).bytes;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            const QByteArray block = line.repeated(1024 * 1024 / line.size());
            while (file.size() < megabytes * 1024 * 1024)
                file.write(block);
        }
        const double size = double(QFile(path).size());
        report.section(QStringLiteral("file: %1 MB, %2, lines of %3 characters")
                           .arg(size / 1e6, 0, 'f', 0)
                           .arg(QLatin1StringView(kind))
                           .arg(lineText.size())
                           .toStdString());
        for (const char *stage : {"read", "decode", "load", "area"}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--stage", stage, path});
            child.waitForFinished(-1);
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || fields.size() != 2) {
                report.failed(std::string(kind) + ", " + stage, "the stage did not run to its end");
                continue;
            }
            report.figure(std::string(stage) + ": peak memory per byte of file", fields[0].toDouble() / size,
                          "%.2f", "bytes");
            report.figure(std::string(stage) + ": time", fields[1].toDouble(), "%.0f", "ms");
        }
    }
    return report.finish();
}
