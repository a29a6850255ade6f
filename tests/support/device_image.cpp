/*
 * Builds the expected image from indexes alone: byte 256 is 1793 & 0xFF, 1.
 */
#include "tests/support/device_image.h"

QByteArray deviceSampleImage()
{
    QByteArray image(65536, Qt::Uninitialized);
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + i / 256) & 0xFF);
    return image;
}
