/*
 * Checks the conversion between Unicode text and code page 932 bytes in three forms: encoding a
 * whole text, decoding a whole byte array, and decoding a stream that arrives in chunks. Encoding
 * puts a question mark where a character has no bytes and lists such characters; decoding puts
 * U+FFFD where bytes are invalid. The one-shot functions are run against tables and, for decoding,
 * against Qt's own Shift_JIS converter. The stream decoder is an object whose calls depend on
 * order, since a lead byte at the end of one chunk is completed by the next.
 */
#include "platform/codepage932.h"

#include <QStringDecoder>
#include <QTest>

namespace {

QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

const QString kReplacement(QChar::ReplacementCharacter);

} // namespace

class TestCodePage932 : public QObject
{
    Q_OBJECT

private slots:
    // Characters with one form in both directions.
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("ascii") << "AZ az 09\r\n" << QByteArray("AZ az 09\r\n");
        QTest::newRow("backslash") << "\\" << hex("5c");
        QTest::newRow("tilde") << "~" << hex("7e");
        QTest::newRow("full-width tilde") << "～" << hex("8160");
        QTest::newRow("circled one") << "①" << hex("8740");
        // This character has to give the same pair both ways: it encodes to fb fc, and fb fc
        // decodes back to it.
        QTest::newRow("ibm extension") << "髙" << hex("fbfc");
        QTest::newRow("half-width katakana") << "ｱｰﾟ" << hex("b1b0df");
        QTest::newRow("japanese") << "日本語" << hex("93fa967b8cea");
        QTest::newRow("device name") << "ＰＣ２００１" << hex("826f82628251824f824f8250");
        // The length 5 is passed to both sides because the text starts with a NUL, at which a
        // plain C string would end.
        QTest::newRow("control codes")
            << QString::fromLatin1("\x00\x1a\x1c\x1f\x7f", 5) << QByteArray("\x00\x1a\x1c\x1f\x7f", 5);
        QTest::newRow("controls among kanji") << QString::fromUtf8("日\x1a本\x7f") << hex("93fa1a967b7f");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const Cp932Encoded encoded = encodeCp932(text);
        // Comparing hex text makes a mismatch print as spaced byte values instead of raw bytes.
        QCOMPARE(encoded.bytes.toHex(' '), bytes.toHex(' '));
        QCOMPARE(encoded.unmappable, QString());
    }

    // Sharing the table makes each row a round trip, so a character that encodes one way and
    // decodes to another does not belong in it.
    void decode_data() { encode_data(); }
    void decode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(decodeCp932(bytes), text);
    }

    void unmappable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("unmappable");
        // U+301C looks like the full-width tilde of the encode table, which does map to 81 60, but
        // it is a different character and becomes a question mark.
        QTest::newRow("wave dash") << "a〜b" << QByteArray("a?b") << "〜";
        // Four characters give four question marks, while the list holds each of the two distinct
        // ones once, in order of first appearance.
        QTest::newRow("each listed once, in order") << "¥〜¥〜" << QByteArray("????") << "¥〜";
        // Each emoji is two UTF-16 units yet yields one question mark, so six units become four
        // bytes.
        QTest::newRow("surrogate pair is one character") << "x😀y😀" << QByteArray("x?y?") << "😀";
        QTest::newRow("lone high surrogate at the end")
            << QString("a") + QChar(0xD800) << QByteArray("a?") << QString(QChar(0xD800));
        QTest::newRow("lone low surrogate")
            << QString("a") + QChar(0xDC00) + "b" << QByteArray("a?b") << QString(QChar(0xDC00));
        QTest::newRow("controls beside an unmappable")
            << QString::fromUtf8("\x1a〜\x7f") << QByteArray("\x1a?\x7f") << "〜";
        QTest::newRow("kanji beside an unmappable") << "日〜本" << hex("93fa3f967b") << "〜";
    }
    void unmappable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, unmappable);
        const Cp932Encoded encoded = encodeCp932(text);
        QCOMPARE(encoded.bytes.toHex(' '), bytes.toHex(' '));
        QCOMPARE(encoded.unmappable, unmappable);
    }

    // Long texts are encoded in pieces; an emoji must stay one character
    // wherever a piece boundary falls.
    void unmappableInLongText()
    {
        // Each あ is one UTF-16 unit, so the count is also the index of the emoji's first half.
        // With 4095 its halves sit at 4095 and 4096, on either side of a multiple of 4096; 8191
        // does the same at 8192, and 4096 puts the whole emoji just after the boundary.
        for (const qsizetype before : {qsizetype(0), qsizetype(1), qsizetype(4095), qsizetype(4096),
                                       qsizetype(8191), qsizetype(20000)}) {
            const QString text = QString(before, u'あ') + "😀" + QString(5000, u'a') + "〜";
            const Cp932Encoded encoded = encodeCp932(text);
            const QByteArray expected = hex("82a0").repeated(before) + "?" + QByteArray(5000, 'a') + "?";
            QVERIFY2(encoded.bytes == expected, qPrintable(QString::number(before)));
            // The wave dash after the 5000 letters shows that the list is kept up across pieces,
            // in text order.
            QCOMPARE(encoded.unmappable, "😀〜");
        }
    }

    void invalidBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString r = kReplacement;
        // A space cannot be a second byte, so only 81 is replaced and the space is decoded by
        // itself. Swallowing it would lose a good character.
        QTest::newRow("lead byte then space") << hex("8120") << r + " ";
        QTest::newRow("lead byte then DEL") << hex("817f") << r + QChar(0x7F);
        // Here 40 is within the second-byte range, so the two bytes count as one character and
        // give a single U+FFFD, not one followed by "@".
        QTest::newRow("unassigned pair") << hex("8540") << r;
        QTest::newRow("unassigned pair among kanji") << hex("93fa8540967b") << "日" + r + "本";
        QTest::newRow("substitute pair") << hex("fcfc") << r;
        QTest::newRow("single bytes outside the code page") << hex("80a0fdfeff") << r + r + r + r + r;
        QTest::newRow("stray byte among kanji") << hex("93fa80967b") << "日" + r + "本";
        // A one-shot decode has no later bytes to wait for, so the unfinished lead byte is a fault
        // at once; the stream decoder holds it back instead.
        QTest::newRow("lead byte at the end") << hex("6182") << "a" + r;
        // 1A is a valid character in its own right and must come through unchanged even when the
        // same input holds a fault.
        QTest::newRow("real EOF byte beside a fault") << hex("1a80") << QChar(0x1A) + r;
        QTest::newRow("katakana beside a fault") << hex("b180") << "ｱ" + r;
    }
    void invalidBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeCp932(bytes), text);
    }

    // Every double-byte pair and every byte from 80 up decodes as the
    // converter reads it alone, or as U+FFFD where the converter finds a fault.
    void everyCharacterAsTheConverterReadsIt()
    {
        // A new decoder for each call keeps one character's state out of the next. An empty result
        // is treated like an error, so both compare as U+FFFD.
        auto converter = [](QByteArrayView bytes) {
            QStringDecoder decoder("Shift_JIS");
            const QString text = decoder.decode(bytes);
            return decoder.hasError() || text.isEmpty() ? kReplacement : text;
        };
        auto isLead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
        for (int b = 0x80; b < 0x100; ++b) {
            const char single = char(b);
            // Lead bytes are left out here because they only mean something with a second byte;
            // the loop below covers them.
            if (!isLead(b))
                QCOMPARE(decodeCp932(QByteArrayView(&single, 1)), converter(QByteArrayView(&single, 1)));
        }
        int characters = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead(lead))
                continue;
            // Second bytes run from 40 to FC without 7F, 188 values; with 60 lead bytes that makes
            // 11280 pairs.
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[] = {char(lead), char(trail)};
                const QString text = decodeCp932(QByteArrayView(pair, 2));
                if (text != converter(QByteArrayView(pair, 2)))
                    QFAIL(qPrintable(QByteArray(pair, 2).toHex() + " decodes to " + text.toUtf8()));
                // The comparison adds 1 for a pair that decodes to a character and 0 for one that
                // is replaced.
                characters += text != kReplacement;
            }
        }
        // Without this floor the test would also pass if both sides answered U+FFFD for
        // everything, for instance when the converter is unavailable.
        QVERIFY(characters > 9000);
    }

    void splitCharacter_data()
    {
        // Entry n of the texts is what the decoder must return for chunk n, so a row fixes when a
        // character comes out as well as which one.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("texts");
        const QByteArray nihongo = hex("93fa967b8cea");
        QTest::newRow("inside the first character")
            << QList<QByteArray>{nihongo.first(1), nihongo.sliced(1)} << QStringList{"", "日本語"};
        QTest::newRow("between characters")
            << QList<QByteArray>{nihongo.first(2), nihongo.sliced(2)} << QStringList{"日", "本語"};
        QTest::newRow("inside the second character")
            << QList<QByteArray>{nihongo.first(3), nihongo.sliced(3)} << QStringList{"日", "本語"};
        QTest::newRow("one byte at a time") << QList<QByteArray>{hex("93"), hex("fa"), hex("96"), hex("7b")}
                                            << QStringList{"", "日", "", "本"};
        QTest::newRow("lead byte at the end of a chunk")
            << QList<QByteArray>{QByteArray("ab\x82"), hex("a0") + "c"} << QStringList{"ab", "あc"};
        // 81 serves as both lead and second byte. The first two form 81 81, "＝"; the third waits
        // and joins 41 as 81 41, "、".
        QTest::newRow("three lead-range bytes")
            << QList<QByteArray>{hex("818181"), hex("41")} << QStringList{"＝", "、"};
        // The waiting 82 gives nothing at first. The space cannot complete it, so the replacement
        // comes out with the second chunk and the space is kept.
        QTest::newRow("bad second byte in the next chunk")
            << QList<QByteArray>{hex("82"), QByteArray(" x")} << QStringList{"", kReplacement + " x"};
        QTest::newRow("empty chunk keeps the lead byte")
            << QList<QByteArray>{hex("82"), QByteArray(), hex("a0")} << QStringList{"", "", "あ"};
        QTest::newRow("a fault in each chunk") << QList<QByteArray>{hex("80"), hex("80"), hex("61ff")}
                                               << QStringList{kReplacement, kReplacement, "a" + kReplacement};
    }
    void splitCharacter()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, texts);
        Cp932StreamDecoder decoder;
        QStringList decoded;
        // One decoder takes all the chunks in order; a new one per chunk would lose the waiting
        // lead byte.
        for (const QByteArray &chunk : chunks)
            decoded << decoder.decode(chunk);
        QCOMPARE(decoded, texts);
    }

    void resetDropsHalfCharacter()
    {
        Cp932StreamDecoder decoder;
        QCOMPARE(decoder.decode(hex("6182")), "a");
        decoder.reset();
        // Had 82 survived the reset, it would have taken 41 as its second byte and "A" would not
        // come out.
        QCOMPARE(decoder.decode(QByteArray("A")), "A");
        // The reset drops the waiting lead byte and nothing else: faults are
        // still seen.
        QCOMPARE(decoder.decode(hex("80")), kReplacement);
    }

    // The stream decoder carries nothing from one piece to the next but a lead
    // byte waiting for its second: neither a reset() nor earlier faults may
    // change how invalid bytes decode afterwards.
    void streamShowsFaultsAfterFreshStart_data()
    {
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("earlierFaults");
        QTest::newRow("new decoder") << 0 << 0;
        QTest::newRow("after reset") << 1 << 0;
        QTest::newRow("after two resets") << 2 << 0;
        QTest::newRow("after a fault") << 0 << 1;
        QTest::newRow("after reset and two faults") << 1 << 2;
    }
    void streamShowsFaultsAfterFreshStart()
    {
        QFETCH(int, resets);
        QFETCH(int, earlierFaults);
        Cp932StreamDecoder decoder;
        for (int i = 0; i < resets; ++i)
            decoder.reset();
        for (int i = 0; i < earlierFaults; ++i)
            QCOMPARE(decoder.decode(hex("ff")), kReplacement);
        // The literal is split because a hex escape runs on through hex digits: joined up, "B"
        // would become part of \x80.
        QCOMPARE(decoder.decode(QByteArray("A\x80"
                                           "B")),
                 "A" + kReplacement + "B");
        QCOMPARE(decoder.decode(hex("93fa8540")), "日" + kReplacement);
        // The pair 85 40 was consumed whole in the call before, so no lead byte is left to take
        // the "o" as its second byte.
        QCOMPARE(decoder.decode(QByteArray("ok")), "ok");
    }
};

QTEST_APPLESS_MAIN(TestCodePage932)
#include "tst_codepage932.moc"
