#include "platform/descriptors.h"

#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// The room for more open files, counted under the limit the program runs with.
class TestDescriptors : public QObject
{
    Q_OBJECT

private slots:
    void roomUnderALowerLimit();
};

namespace {

// The descriptors open under `limit`, by asking for each.
int openUnder(int limit)
{
    int open = 0;
    for (int fd = 0; fd < limit; ++fd)
        open += ::fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    return open;
}

} // namespace

void TestDescriptors::roomUnderALowerLimit()
{
    rlimit kept{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &kept), 0);
    const std::optional<DescriptorRoom> before = descriptorRoom();
    QVERIFY(before);
    if (kept.rlim_cur < rlim_t(before->open + 300))
        QSKIP("the limit is too low to lower it here");
    QCOMPARE(before->limit, int(kept.rlim_cur));

    // One descriptor far above the limit about to be set, which takes no room
    // under it, then two more under it.
    const int high = ::fcntl(0, F_DUPFD_CLOEXEC, before->open + 200);
    QVERIFY(high >= 0);
    const int limit = before->open + 5;
    rlimit lower = kept;
    lower.rlim_cur = rlim_t(limit);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    const int expected = openUnder(limit);
    const std::optional<DescriptorRoom> first = descriptorRoom();
    const int a = ::dup(0);
    const int b = ::dup(0);
    const std::optional<DescriptorRoom> second = descriptorRoom();
    ::close(a);
    ::close(b);
    ::close(high);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &kept), 0);

    QVERIFY(a >= 0 && b >= 0);
    QVERIFY(first && second);
    QCOMPARE(first->limit, limit);
    QCOMPARE(first->open, expected);
    QCOMPARE(second->open, expected + 2);
    QCOMPARE(second->spare(), limit - expected - 2);
}

QTEST_GUILESS_MAIN(TestDescriptors)
#include "tst_descriptors.moc"
