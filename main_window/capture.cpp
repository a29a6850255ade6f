/*
 * Appends received bytes to a fixed buffer, counts those that no longer fit, and hands back a copy
 * of the filled part.
 */
#include "main_window/capture.h"

#include <algorithm>
#include <cstring>

void Capture::store(QByteArrayView bytes)
{
    const qsizetype room = kSize - captureCount;
    const qsizetype taken = std::min(room, bytes.size());
    // With 60,000 bytes held, 5 more store 1 and drop 4.
    std::memcpy(captureBuffer.data() + captureCount, bytes.data(), size_t(taken));
    captureCount += std::int32_t(taken);
    dropped += bytes.size() - taken;
}

void Capture::clear()
{
    captureBuffer.fill(0);
    captureCount = 0;
    dropped = 0;
}

void Capture::resetCount()
{
    captureCount = 0;
    dropped = 0;
}

QByteArray Capture::captured() const
{
    return QByteArray(reinterpret_cast<const char *>(captureBuffer.data()), captureCount);
}
