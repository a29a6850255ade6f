#include "failure_text/failure_text.h"
#include "main_window/kept_line_notice.h"

#include <QTest>

#include <vector>

namespace {

// What the line was asked and what it ran as after one write, or a switch
// to another port; `told` says whether the operator hears of it.
struct Step {
    LineState asked;
    LineState runs;
    bool told = false;
    bool portSwitch = false;
};

// A pseudo-terminal runs 8 bits without parity whatever is asked.
constexpr LineState kEightNone{{9600, 'N', 8, 1}, FlowControl::None};
constexpr LineState kSevenEven{{9600, 'E', 7, 1}, FlowControl::None};
constexpr LineState kOdd{{9600, 'O', 8, 1}, FlowControl::None};
// A choice with flow control, which a line may drop or keep.
constexpr LineState kSevenEvenXon{{9600, 'E', 7, 1}, FlowControl::XonXoff};
constexpr LineState kEightNoneXon{{9600, 'N', 8, 1}, FlowControl::XonXoff};

constexpr Step kept(const LineState &asked, const LineState &runs, bool told)
{
    return {asked, runs, told, false};
}
constexpr Step kSwitch{{}, {}, false, true};

struct Row {
    const char *name;
    std::vector<Step> steps;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> table{
        {"same choice twice is told once",
         {kept(kSevenEven, kEightNone, true), kept(kSevenEven, kEightNone, false)}},
        {"a new choice is told", {kept(kSevenEven, kEightNone, true), kept(kOdd, kEightNone, true)}},
        {"the line keeping something else of the same choice is told",
         {kept(kSevenEvenXon, kEightNone, true), kept(kSevenEvenXon, kEightNoneXon, true)}},
        {"back to an earlier choice is told again",
         {kept(kSevenEven, kEightNone, true), kept(kOdd, kEightNone, true),
          kept(kSevenEven, kEightNone, true)}},
        {"a line that takes everything tells nothing", {kept(kEightNone, kEightNone, false)}},
        {"taking everything forgets what was told",
         {kept(kSevenEven, kEightNone, true), kept(kEightNone, kEightNone, false),
          kept(kSevenEven, kEightNone, true)}},
        {"a port switch forgets what was told",
         {kept(kSevenEven, kEightNone, true), kSwitch, kept(kSevenEven, kEightNone, true),
          kept(kSevenEven, kEightNone, false)}},
    };
    return table;
}

} // namespace

// When the notice of a line that kept values of its own is given, and that
// it is the sentence for what was asked and what runs.
class TestKeptLineNotice : public QObject
{
    Q_OBJECT

private slots:
    void toldOncePerChoice_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < rows().size(); ++i)
            QTest::newRow(rows()[i].name) << int(i);
    }

    void toldOncePerChoice()
    {
        QFETCH(int, row);
        KeptLineNotice notice;
        int at = 0;
        for (const Step &step : rows()[size_t(row)].steps) {
            ++at;
            if (step.portSwitch) {
                notice.portChanged();
                continue;
            }
            const std::optional<QString> told = notice.afterWrite(step.asked, step.runs);
            QVERIFY2(told.has_value() == step.told, qPrintable(QStringLiteral("step %1").arg(at)));
            if (told)
                QCOMPARE(*told, keptLineText(step.asked, step.runs));
        }
    }
};

QTEST_APPLESS_MAIN(TestKeptLineNotice)
#include "tst_kept_line_notice.moc"
