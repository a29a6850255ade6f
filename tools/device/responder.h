#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <deque>

// The built-in memory image: 65,536 bytes, byte i being (i*7 + i/256) & 0xFF.
QByteArray sampleImage();

// The device's side of the conversation: collects received bytes into lines
// and queues the answer to each line, its echo or a command's reply. Replies
// that grow with the image or with a number from the line (DUMP, BIN n) are
// produced piece by piece as the line takes them, so "BIN 4000000000" costs
// no memory.
class Responder
{
public:
    explicit Responder(QByteArray image);

    void receive(QByteArrayView bytes);

    bool hasOutput() const;
    // The bytes to send next; empty when nothing is waiting. The view stays
    // valid until sent() or receive() is called.
    QByteArrayView pendingOutput();
    // `count` bytes of pendingOutput() have gone out.
    void sent(qsizetype count);

private:
    struct Reply {
        enum class Kind { Text, Raw, Hex };
        Kind kind = Kind::Text;
        QByteArray text;
        qint64 next = 0; // image position of the next byte (Raw, Hex)
        qint64 end = 0;  // one past the last image position (Raw, Hex)
    };

    void answerLine(QByteArrayView line);
    void stageNext();

    QByteArray m_image;
    QByteArray m_line;
    bool m_afterCr = false; // an LF right after a CR closes no second line
    std::deque<Reply> m_replies;
    QByteArray m_staged;
    qsizetype m_stagedSent = 0;
};
