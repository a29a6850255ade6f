/*
 * Gathers received bytes into lines, queues the replies they call for, and renders those replies
 * as the reader takes them. receive() only adds to the queue; pendingOutput() refills the staging
 * buffer from its front once sent() has accounted for everything staged. Replies so leave in the
 * order of their lines, and DUMP and BIN are built piece by piece.
 */
#include "tools/device/responder.h"

#include <algorithm>
#include <optional>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr qint64 kImageBytesPerPiece = 16 * 1024;
constexpr qint64 kValuesPerLine = 16;

// "BIN n" with n in decimal digits; anything else is an ordinary line.
std::optional<qint64> binCount(QByteArrayView line)
{
    if (!line.startsWith("BIN "))
        return std::nullopt;
    const QByteArrayView digits = line.sliced(4);
    // Eighteen digits always fit in a qint64, so the sum below cannot overflow.
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    qint64 n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

} // namespace

QByteArray sampleImage()
{
    QByteArray image(65536, Qt::Uninitialized);
    // The i / 256 term shifts each block of 256 by one: byte 0 is 0, byte 256 is 1.
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + i / 256) & 0xFF);
    return image;
}

Responder::Responder(QByteArray image) : m_image(std::move(image))
{ }

void Responder::receive(QByteArrayView bytes)
{
    for (char c : bytes) {
        // Skips the second half of CR LF, even when the pair is split between two calls.
        if (c == kLf && m_afterCr) {
            m_afterCr = false;
            continue;
        }
        m_afterCr = c == kCr;
        if (c == kCr || c == kLf) {
            answerLine(m_line);
            m_line.clear();
        } else {
            m_line.append(c);
        }
    }
}

void Responder::answerLine(QByteArrayView line)
{
    if (line == "DUMP") {
        m_replies.push_back({Reply::Kind::Hex, {}, 0, m_image.size()});
        return;
    }
    if (const auto n = binCount(line)) {
        // "BIN 0" gets no reply at all. Refusing an empty image protects the modulo in
        // stageNext().
        if (!m_image.isEmpty() && *n > 0)
            m_replies.push_back({Reply::Kind::Raw, {}, 0, *n});
        return;
    }
    QByteArray echo(line.data(), line.size());
    echo.append("\r\n");
    m_replies.push_back({Reply::Kind::Text, std::move(echo)});
}

bool Responder::hasOutput() const
{
    return m_stagedSent < m_staged.size() || !m_replies.empty();
}

QByteArrayView Responder::pendingOutput()
{
    // Loops because a reply can stage nothing, as DUMP does with an empty image.
    while (m_stagedSent == m_staged.size() && !m_replies.empty())
        stageNext();
    return QByteArrayView(m_staged).sliced(m_stagedSent);
}

void Responder::sent(qsizetype count)
{
    m_stagedSent = std::min(m_stagedSent + count, m_staged.size());
}

void Responder::stageNext()
{
    Reply &reply = m_replies.front();
    m_staged.clear();
    m_stagedSent = 0;

    if (reply.kind == Reply::Kind::Text) {
        m_staged = std::move(reply.text);
        m_replies.pop_front();
        return;
    }

    const qint64 stop = std::min(reply.end, reply.next + kImageBytesPerPiece);
    if (reply.kind == Reply::Kind::Raw) {
        while (reply.next < stop) {
            // With a 100-byte image, "BIN 250" copies runs of 100, 100 and 50.
            const qint64 at = reply.next % m_image.size();
            const qint64 run = std::min(stop - reply.next, m_image.size() - at);
            m_staged.append(m_image.constData() + at, run);
            reply.next += run;
        }
    } else {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (; reply.next < stop; ++reply.next) {
            const auto b = quint8(m_image[reply.next]);
            m_staged.append(kDigits[b >> 4]).append(kDigits[b & 0xF]).append(',');
            // Counted from the image's start, so piece boundaries don't affect line breaks.
            if ((reply.next + 1) % kValuesPerLine == 0 || reply.next + 1 == reply.end)
                m_staged.append("\r\n");
        }
    }
    if (reply.next == reply.end)
        m_replies.pop_front();
}
