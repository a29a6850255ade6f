#include "bench/bench_support.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

namespace bench {

long long statusField(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size())) * 1024;
    }
    return -1;
}

EventLoopRun runEventLoopUntil(const std::function<bool()> &done, std::chrono::steady_clock::time_point start)
{
    using Clock = std::chrono::steady_clock;
    EventLoopRun result;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    auto last = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        // The wait beyond the timer's 1 ms interval: ticks 9 ms apart count as a stall of 8. An
        // early tick gives a negative value, which the maximum drops.
        result.longestStallMs = std::max(result.longestStallMs,
                                         std::chrono::duration<double, std::milli>(now - last).count() - 1.0);
        last = now;
        if (done())
            loop.quit();
    });
    tick.start();
    // Giving up ends the loop just as `done` does, and the result does not tell the two apart.
    // With the loop as context, the shot dies with it when `done` comes first.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    // Counted from the caller's `start`, so work done before this call is included.
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

namespace {

std::string printed(const char *format, double value)
{
    char text[64];
    // Text beyond 63 characters is cut off.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string withUnit(std::string text, const std::string &unit)
{
    if (!unit.empty())
        text += ' ' + unit;
    return text;
}

} // namespace

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Adding 0.5 before the cut to an integer rounds to the nearest index. For four values and p =
    // 0.5 that is 1.5 + 0.5 = 2, the third value, so the median of an even count is the upper
    // middle one, not an average.
    const std::size_t index = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

double minimum(const std::vector<double> &values)
{
    // The list must not be empty, here and in maximum(): the iterator would be end().
    return *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

bool Goal::metBy(double figure) const
{
    // A figure that is not a number meets no goal.
    switch (m_kind) {
    case Kind::Below:
        return figure < m_bound;
    case Kind::AtMost:
        return figure <= m_bound;
    case Kind::AtLeast:
        return figure >= m_bound;
    }
    return false;
}

std::string Goal::text() const
{
    const char *relation = m_kind == Kind::Below ? "< " : m_kind == Kind::AtMost ? "<= " : ">= ";
    return relation + printed("%g", m_bound);
}

Report::Report(std::string title) : m_title(std::move(title))
{ }

void Report::section(std::string heading)
{
    // Copied first, since the next line moves the text away.
    m_heading = heading;
    m_rows.push_back({true, std::move(heading), {}, {}, {}, {}});
}

void Report::figure(std::string name, double value, const char *format, std::string unit,
                    std::optional<Goal> goal)
{
    // The unit is copied, not moved, because the goal's text needs it below.
    Row row{false, std::move(name), printed(format, value), unit, {}, {}};
    if (goal) {
        ++m_goals;
        row.goal = withUnit(goal->text(), unit);
        const bool met = goal->metBy(value);
        row.verdict = met ? "ok" : "MISSED";
        // Sections often repeat their row names: the summary says whose.
        if (!met)
            m_missed.push_back(m_heading.empty() ? row.name : m_heading + ": " + row.name);
    }
    m_rows.push_back(std::move(row));
}

void Report::failed(std::string name, std::string why)
{
    m_missed.push_back(name);
    m_rows.push_back({false, std::move(name), "-", {}, {}, "FAILED: " + why});
}

int Report::finish() const
{
    std::size_t nameWidth = 0;
    // The least widths are those of the titles "figure" and "goal", which line() pads too.
    std::size_t figureWidth = 6;
    std::size_t unitWidth = 0;
    std::size_t goalWidth = 4;
    for (const Row &row : m_rows) {
        if (row.heading)
            continue;
        nameWidth = std::max(nameWidth, row.name.size());
        figureWidth = std::max(figureWidth, row.figure.size());
        unitWidth = std::max(unitWidth, row.unit.size());
        goalWidth = std::max(goalWidth, row.goal.size());
    }
    // The rows are indented under the headings when there are any.
    const bool sections =
        std::any_of(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.heading; });
    const std::string indent = sections ? "  " : "";
    // Names and goals are padded on the right, figures on the left so that they end in one column.
    // The widths must be the maxima found above: these subtractions are unsigned and would wrap
    // for a longer text.
    const auto line = [&](const std::string &name, const std::string &figure, const std::string &unit,
                          const std::string &goal, const std::string &verdict) {
        std::string text = indent + name + std::string(nameWidth - name.size() + 2, ' ') +
            std::string(figureWidth - figure.size(), ' ') + figure + ' ' + unit +
            std::string(unitWidth - unit.size() + 2, ' ') + goal +
            std::string(goalWidth - goal.size() + 2, ' ') + verdict;
        // Drops the padding after the last text, as in rows without a verdict.
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("%s\n", text.c_str());
    };
    std::printf("%s\n", m_title.c_str());
    line("", "figure", "", "goal", "");
    for (const Row &row : m_rows) {
        if (row.heading)
            std::printf("%s\n", row.name.c_str());
        else
            line(row.name, row.figure, row.unit, row.goal, row.verdict);
    }
    // A failed measurement fills m_missed without raising m_goals, so a report with no goals can
    // still end in the MISSED branch.
    if (m_missed.empty() && m_goals == 0) {
        std::printf("%s: figures only, no goal set\n", m_title.c_str());
    } else if (m_missed.empty()) {
        std::printf("%s: every goal met, %d of %d\n", m_title.c_str(), m_goals, m_goals);
    } else {
        std::printf("%s: %zu MISSED:", m_title.c_str(), m_missed.size());
        for (std::size_t i = 0; i < m_missed.size(); ++i)
            std::printf("%s %s", i == 0 ? "" : ";", m_missed[i].c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
    return m_missed.empty() ? 0 : 1;
}

} // namespace bench
