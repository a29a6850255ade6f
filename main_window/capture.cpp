#include "main_window/capture.h"

#include <algorithm>
#include <cstring>

void Capture::store(QByteArrayView bytes)
{
    const qsizetype room = kSize - CaptureCount;
    const qsizetype taken = std::min(room, bytes.size());
    std::memcpy(CaptureBuffer.data() + CaptureCount, bytes.data(), size_t(taken));
    CaptureCount += std::int32_t(taken);
    dropped += bytes.size() - taken;
}

void Capture::clear()
{
    CaptureBuffer.fill(0);
    CaptureCount = 0;
    dropped = 0;
}

void Capture::resetCount()
{
    CaptureCount = 0;
    dropped = 0;
}

QByteArray Capture::captured() const
{
    return QByteArray(reinterpret_cast<const char *>(CaptureBuffer.data()), CaptureCount);
}
