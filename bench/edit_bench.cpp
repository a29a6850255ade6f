// What one key of the operator's costs among received text, and whether it
// grows with the text: the text area with its receive view, offscreen and
// sized as in the main window, holds 1 MiB or 64 MiB of received text lines
// (or of long lines, which the area continues in further paragraphs; the
// larger text ends with the same 1 MiB as the smaller), and
// the operator types 20 letters and takes them back with 20 Backspaces, at
// the end of the text and at its start. The figure is the process's
// processor time per key, the area's drawing after each key included.
// Prints ratios measured in this one run.
//   edit_bench [end|start MEBIBYTES [long]]   types there a hundred times, for a profiler

#include "bench/bench_support.h"
#include "main_window/receive_view.h"
#include "main_window/text_area.h"
#include "platform/codepage932.h"
#include "tests/support/sample_bytes.h"

#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Text lines whose line ends are spaces but for every 40th: lines of about
// 3200 bytes, each longer than a paragraph may grow.
QByteArray longLines(qsizetype size)
{
    QByteArray bytes = textLines(size);
    int lineEnds = 0;
    for (qsizetype i = bytes.indexOf("\r\n"); i >= 0; i = bytes.indexOf("\r\n", i + 2)) {
        if (++lineEnds % 40 != 0) {
            bytes[i] = ' ';
            bytes[i + 1] = ' ';
        }
    }
    return bytes;
}

enum class Place { End, Start };

// The text area as the main window has it, with `bytes` received into it.
struct Area {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TextArea *area = new TextArea(window.get());
    ReceiveView view{area};

    // `before`, if any, is received first, ended by line ends up to a
    // paragraph's end, so that `bytes` then lie in paragraphs as they would
    // in an area of their own: the end and the start of the text are alike
    // in areas of every size.
    explicit Area(const QByteArray &bytes, const QByteArray &before = {})
    {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        area->setGeometry(0, 0, 417, 129);
        window->resize(417, 129);
        window->show();
        area->setFocus();
        if (!before.isEmpty()) {
            receive(before);
            for (int i = 0; i < 100 && area->document()->lastBlock().length() > 1; ++i) {
                view.append(u"\r\n");
                (void)view.text();
            }
        }
        receive(bytes);
        QCoreApplication::processEvents();
    }

    // As a line delivers it, a read at a time.
    void receive(const QByteArray &bytes)
    {
        const QString text = decodeCp932(bytes);
        for (qsizetype at = 0; at < text.size(); at += 4096)
            view.append(QStringView(text).sliced(at, std::min<qsizetype>(4096, text.size() - at)));
        (void)view.text();
    }

    // Processor seconds per key of 20 letters and 20 Backspaces typed at
    // `place`, each followed by a turn of the event loop that draws it.
    double secondsPerKey(Place place)
    {
        area->moveCursor(place == Place::End ? QTextCursor::End : QTextCursor::Start);
        QCoreApplication::processEvents();
        constexpr int kLetters = 20;
        const double start = processSeconds();
        for (int i = 0; i < kLetters; ++i) {
            QTest::keyClick(area, char('a' + i));
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < kLetters; ++i) {
            QTest::keyClick(area, Qt::Key_Backspace);
            QCoreApplication::processEvents();
        }
        return (processSeconds() - start) / (2 * kLetters);
    }

    bool readsBack(const QString &expected) { return view.text() == expected; }
};

struct Variant {
    const char *name;
    QByteArray (*bytes)(qsizetype);
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const Variant variants[] = {{"text lines", textLines}, {"long lines", longLines}};
    constexpr qsizetype kMiB = 1024 * 1024;

    if (argc > 2) {
        const Place place = QByteArray(argv[1]) == "start" ? Place::Start : Place::End;
        const Variant &variant = variants[argc > 3 ? 1 : 0];
        const qsizetype mebibytes = QByteArray(argv[2]).toLongLong();
        Area area(variant.bytes(kMiB), variant.bytes((mebibytes - 1) * kMiB));
        for (int i = 0; i < 100; ++i)
            std::printf("%s: %.3f ms per key\n", argv[1], 1e3 * area.secondsPerKey(place));
        return 0;
    }

    bench::Report report("edit_bench");
    constexpr int kRounds = 9;
    for (const Variant &variant : variants) {
        const QByteArray smallBytes = variant.bytes(kMiB);
        Area small(smallBytes);
        Area large(smallBytes, variant.bytes(63 * kMiB));
        const QString smallText = small.view.text();
        const QString largeText = large.view.text();
        for (const Place place : {Place::End, Place::Start}) {
            const char *where = place == Place::End ? "at the end" : "at the start";
            // A first key lays out and draws the place.
            small.secondsPerKey(place);
            large.secondsPerKey(place);
            std::vector<double> smallRuns;
            std::vector<double> largeRuns;
            for (int i = 0; i < kRounds; ++i) {
                smallRuns.push_back(small.secondsPerKey(place));
                largeRuns.push_back(large.secondsPerKey(place));
            }
            report.section(std::string(variant.name) + ", typing " + where + ", " + std::to_string(kRounds) +
                           " runs of 40 keys");
            report.figure("1 MiB: best per key", 1e3 * bench::minimum(smallRuns), "%.3f", "ms");
            report.figure("1 MiB: median per key", 1e3 * bench::median(smallRuns), "%.3f", "ms");
            report.figure("64 MiB: best per key", 1e3 * bench::minimum(largeRuns), "%.3f", "ms");
            report.figure("64 MiB: median per key", 1e3 * bench::median(largeRuns), "%.3f", "ms");
            report.figure("64 MiB / 1 MiB, best per key",
                          bench::minimum(largeRuns) / bench::minimum(smallRuns), "%.2f", "",
                          bench::Goal::atMost(1.5));
        }
        // Every letter typed was taken back.
        if (!small.readsBack(smallText) || !large.readsBack(largeText))
            report.failed(variant.name, "the area does not read back what it was given");
    }
    return report.finish();
}
