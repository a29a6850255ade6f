// How long the program takes from its exec to its main window on the screen,
// on a pseudo-terminal, against a bare Qt Widgets program that shows an empty
// window (bare_window), started in the same run in turns. Each program says
// when its window is first exposed (KORVELA_REPORT_SHOWN); offscreen unless
// QT_QPA_PLATFORM says otherwise. Prints ratios measured in this one run;
// the goal is against the bare window with its English word in the system's
// font, and the ratio against the same window with a Japanese caption in the
// program's font (the fonts and glyphs any Japanese window loads) is shown
// beside it.
//   startup_bench [KORVELA [OTHER]]   another build's program in place of this
//                                     one's; with OTHER, a second build taking
//                                     its turn in the same rounds, and the
//                                     ratio of the two

#include "bench/bench_support.h"
#include "tests/support/pty_pair.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Steady = std::chrono::steady_clock;

// A start takes 10-40 ms, and one busy spell of the machine can double it:
// the median of this many rounds stays put from run to run.
constexpr int kRounds = 15;
constexpr std::chrono::seconds kLongest{30};

// Starts `program` with `arguments`, its standard output on a pipe, and
// waits for its line "shown": the seconds from the exec to it, or nothing
// when it never came. The program is stopped with SIGTERM then.
std::optional<double> secondsToShown(const std::string &program, const std::vector<std::string> &arguments)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const auto start = Steady::now();
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::optional<double> seconds;
    std::string said;
    char buffer[256];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(start + kLongest - Steady::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, size_t(n));
        if (said.find("shown\n") != std::string::npos) {
            seconds = std::chrono::duration<double>(Steady::now() - start).count();
            break;
        }
    }
    ::close(out[0]);
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return seconds;
}

struct Side {
    std::vector<double> seconds;
    bool failed = false;
    void add(const std::optional<double> &figure)
    {
        if (figure)
            seconds.push_back(*figure);
        else
            failed = true;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const std::string korvela = argc > 1 ? argv[1] : KORVELA_PATH;
    const std::optional<std::string> other = argc > 2 ? std::optional<std::string>(argv[2]) : std::nullopt;
    const std::string bare = BARE_WINDOW_PATH;
    ::setenv("KORVELA_REPORT_SHOWN", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    PtyPair pty;
    const std::string line = pty.devicePath().toStdString();

    // Warm up: the page cache, the font cache.
    secondsToShown(bare, {});
    secondsToShown(bare, {"--japanese"});
    secondsToShown(korvela, {line});
    if (other)
        secondsToShown(*other, {line});

    // The programs take turns, so that a busy spell of the machine falls on
    // all of them alike; each ratio is of one round.
    // (Not without a device named: the program would open the machine's
    // first serial port, and whatever is attached there would see its
    // output lines change.)
    Side reference;
    Side japaneseReference;
    Side onLine;
    Side otherOnLine;
    std::vector<double> ratios;
    std::vector<double> japaneseRatios;
    std::vector<double> otherRatios;
    std::vector<double> betweenBuilds;
    for (int i = 0; i < kRounds; ++i) {
        const std::optional<double> base = secondsToShown(bare, {});
        const std::optional<double> named = secondsToShown(korvela, {line});
        reference.add(base);
        onLine.add(named);
        if (base && named)
            ratios.push_back(*named / *base);
        const std::optional<double> japanese = secondsToShown(bare, {"--japanese"});
        japaneseReference.add(japanese);
        if (japanese && named)
            japaneseRatios.push_back(*named / *japanese);
        if (!other)
            continue;
        const std::optional<double> second = secondsToShown(*other, {line});
        otherOnLine.add(second);
        if (base && second)
            otherRatios.push_back(*second / *base);
        if (named && second)
            betweenBuilds.push_back(*named / *second);
    }

    bench::Report report("startup_bench");
    report.section("from exec to the window exposed, median of " + std::to_string(kRounds));
    if (reference.failed || japaneseReference.failed || onLine.failed || otherOnLine.failed) {
        report.failed("start-up", "a program did not say that its window was shown");
        return report.finish();
    }
    report.figure("bare Qt window", bench::median(reference.seconds) * 1000, "%.1f", "ms");
    report.figure("korvela on a pseudo-terminal", bench::median(onLine.seconds) * 1000, "%.1f", "ms");
    report.figure("korvela against the bare window", bench::median(ratios), "%.2f", "x",
                  bench::Goal::atMost(1.1));
    report.figure("bare window, Japanese in the program's font",
                  bench::median(japaneseReference.seconds) * 1000, "%.1f", "ms");
    report.figure("korvela against that window", bench::median(japaneseRatios), "%.2f", "x");
    if (other) {
        report.figure("the other build on a pseudo-terminal", bench::median(otherOnLine.seconds) * 1000,
                      "%.1f", "ms");
        report.figure("the other build against the bare window", bench::median(otherRatios), "%.2f", "x");
        report.figure("korvela against the other build", bench::median(betweenBuilds), "%.2f", "x");
    }
    return report.finish();
}
