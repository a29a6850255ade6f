#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

// The bytes captured in binary mode: captureBuffer holds 60,001 bytes
// (indices 0 to 60000) and captureCount is the index of the next free one.
// Bytes that come once the buffer is full are neither stored nor counted;
// `dropped` says how many since the last reset.
class Capture
{
public:
    static constexpr int kSize = 60001;

    // Stores bytes at captureCount onwards, as far as there is room.
    void store(QByteArrayView bytes);
    // "Binary Data Clear": every element to 0, then the count to 0.
    void clear();
    // "setting": the count to 0; the bytes stay.
    void resetCount();
    // Elements 0 to captureCount - 1.
    QByteArray captured() const;

    std::array<std::uint8_t, kSize> captureBuffer{};
    std::int32_t captureCount = 0;
    std::int64_t dropped = 0;
};
