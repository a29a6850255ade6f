#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

// Stops the fuzzer with the broken property and both sides of it, so that
// libFuzzer keeps the input that shows it.
#define FUZZ_CHECK(condition, ...)                                                                           \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "property failed: %s\n", #condition);                                       \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
            std::fprintf(stderr, "\n");                                                                      \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// A text's UTF-16 units as hexadecimal, for the failure report.
inline QByteArray unitsOf(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16) + ' ';
    return out;
}
