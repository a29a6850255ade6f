#pragma once

// What every benchmark shares: timing as the best of several runs, medians
// and percentiles, and the table that shows each figure beside its goal.
// A machine shared with other work only ever makes a run slower, so the best
// of several runs is the figure least disturbed by it.

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); -1 when it
// cannot be read.
long long statusField(const char *field);

// How long the event loop ran until a condition held, from a given start,
// and the longest it went without answering meanwhile.
struct EventLoopRun {
    double seconds = 0;
    double longestStallMs = 0;
};

// Runs the event loop until `done`, noting how late a 1 ms timer fires: the
// loop's stalls. The timer also asks `done`, so the time is the moment the
// window is idle to within about a millisecond. Gives up after two minutes.
EventLoopRun runEventLoopUntil(const std::function<bool()> &done,
                               std::chrono::steady_clock::time_point start);

// Seconds one call of `work` takes.
template <typename Work> double secondsOf(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least of `rounds` figures that `measure` returns.
template <typename Measure> double bestOf(int rounds, Measure &&measure)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rounds; ++i) {
        const double figure = measure();
        if (figure < best)
            best = figure;
    }
    return best;
}

// The least seconds of `rounds` calls of `work`.
template <typename Work> double bestSeconds(int rounds, Work &&work)
{
    return bestOf(rounds, [&] { return secondsOf(work); });
}

// The best of `rounds` figures of each measure, the measures taking turns so
// that a busy spell of the machine falls on all of them alike.
template <typename... Measures> std::vector<double> bestInTurns(int rounds, Measures &&...measures)
{
    std::vector<double> best(sizeof...(Measures), std::numeric_limits<double>::infinity());
    for (int i = 0; i < rounds; ++i) {
        std::size_t which = 0;
        ((best[which] = std::min(best[which], double(measures())), ++which), ...);
    }
    return best;
}

// The value at fraction `p` (0 to 1) of the sorted values, by nearest rank.
// Not for an empty list.
double percentile(std::vector<double> values, double p);
double median(std::vector<double> values);
double minimum(const std::vector<double> &values);
double maximum(const std::vector<double> &values);

// What a figure must be to pass.
class Goal
{
public:
    static Goal below(double bound) { return Goal(Kind::Below, bound); }
    static Goal atMost(double bound) { return Goal(Kind::AtMost, bound); }
    static Goal atLeast(double bound) { return Goal(Kind::AtLeast, bound); }

    bool metBy(double figure) const;
    // "< 1", "<= 4.5", ">= 0.8".
    std::string text() const;

private:
    enum class Kind { Below, AtMost, AtLeast };
    Goal(Kind kind, double bound) : m_kind(kind), m_bound(bound) { }

    Kind m_kind;
    double m_bound;
};

// The figures of one benchmark, printed together as one aligned table of
// name, figure, goal and "ok" or "MISSED", followed by a line that names
// whatever missed its goal (with the heading it is under) or failed to run.
class Report
{
public:
    explicit Report(std::string title);

    // A heading for the rows that follow.
    void section(std::string heading);
    // One figure, printed with `format` (printf, one double) and `unit`; with
    // a goal it is checked against it.
    void figure(std::string name, double value, const char *format, std::string unit,
                std::optional<Goal> goal = std::nullopt);
    // A measurement that could not be taken: counts as a miss.
    void failed(std::string name, std::string why);

    bool allMet() const { return m_missed.empty(); }
    const std::vector<std::string> &missed() const { return m_missed; }

    // Prints the table and the summary; returns the process's exit status:
    // 0 when every goal was met and every measurement taken, otherwise 1.
    int finish() const;

private:
    struct Row {
        bool heading = false;
        std::string name;
        std::string figure;
        std::string unit;
        std::string goal;
        std::string verdict;
    };

    std::string m_title;
    std::string m_heading;
    std::vector<Row> m_rows;
    std::vector<std::string> m_missed;
    int m_goals = 0;
};

} // namespace bench
