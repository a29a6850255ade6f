#pragma once

#include <QTest>

// Runs a helper that checks as it goes and ends the calling test when one of
// its checks failed (a failed QVERIFY returns from the helper only).
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)
