/*
 * Checks how code page 932 bytes are split into items at commas and line ends, where quotes may
 * enclose either. The reader draws its input from a function that returns the next piece, and an
 * empty piece means the end. One test cuts the same bytes at several sizes and expects the same
 * items each time; the other sets a limit of 4 bytes and expects the reader to stop for good at a
 * longer item.
 */
#include "platform/item_reader.h"

#include "platform/codepage932.h"

#include <QTest>

#include <utility>

class TestItemReader : public QObject
{
    Q_OBJECT

private slots:
    void items_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");

        QTest::newRow("upload data line") << "a,b,\"c,d\"" << QStringList{"a", "b", "c,d"};
        QTest::newRow("empty text") << "" << QStringList{};
        QTest::newRow("line ends only") << "\r\n\r\n\n" << QStringList{};
        QTest::newRow("every line end") << "a,b\r\nc\nd\re" << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("trailing line end") << "a\r\n" << QStringList{"a"};
        QTest::newRow("blank lines") << "a\n\n\r\n\nb" << QStringList{"a", "b"};
        QTest::newRow("line of spaces is blank") << "a\n  \t\nb\n  " << QStringList{"a", "b"};
        QTest::newRow("empty item") << "a,,b" << QStringList{"a", "", "b"};
        // A comma promises another item, even an empty one, while a line end alone adds none.
        QTest::newRow("comma at the end") << "a," << QStringList{"a", ""};
        QTest::newRow("comma before line end") << "a,\nb" << QStringList{"a", "", "b"};
        QTest::newRow("comma then spaces") << "a, \n" << QStringList{"a", ""};
        QTest::newRow("spaces trimmed") << "  a b  ,\tc\t" << QStringList{"a b", "c"};
        QTest::newRow("quoted line end") << "\"x,\r\ny\",z" << QStringList{"x,\r\ny", "z"};
        QTest::newRow("quoted keeps spaces") << " \" q \" ,z" << QStringList{" q ", "z"};
        // What stands between the closing quote and the next comma is lost, here "cd".
        QTest::newRow("after closing quote dropped") << "\"ab\"cd,e" << QStringList{"ab", "e"};
        QTest::newRow("empty quotes") << "\"\",x" << QStringList{"", "x"};
        QTest::newRow("unclosed quote runs to the end") << "\"open,\nrest" << QStringList{"open,\nrest"};
        // A quote counts only at the start of an item. Here it is an ordinary character, so the
        // comma after it splits.
        QTest::newRow("quote inside item") << "ab\"c,d" << QStringList{"ab\"c", "d"};
        // These characters take two bytes each, so pieces of one or three bytes cut through them.
        QTest::newRow("japanese") << "日本,\"語,\"\r\n" << QStringList{"日本", "語,"};
    }
    void items()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);

        // The items of the text's code page 932 bytes, however the bytes are
        // cut into pieces.
        const QByteArray bytes = encodeCp932(text).bytes;
        // The last size hands over everything at once, and the + 1 keeps it above zero for an
        // empty text.
        for (qsizetype pieceSize : {qsizetype(1), qsizetype(2), qsizetype(3), bytes.size() + 1}) {
            qsizetype pos = 0;
            ByteItemReader byteReader(
                [&] {
                    // Past the end mid() gives an empty piece, which ends the input.
                    const QByteArray piece = bytes.mid(pos, pieceSize);
                    pos += piece.size();
                    return piece;
                },
                1000);
            QStringList fromBytes;
            // Allows one item more than expected, so a reader that never ends fails the comparison
            // instead of looping forever.
            while (!byteReader.atEnd() && fromBytes.size() <= items.size()) {
                const std::optional<QByteArray> item = byteReader.next();
                QVERIFY(item);
                fromBytes << decodeCp932(*item);
            }
            QCOMPARE(fromBytes, items);
            QVERIFY(byteReader.atEnd());
            // At a normal end next() gives an empty item; nullopt is kept for a refusal.
            QCOMPARE(byteReader.next(), std::optional<QByteArray>(QByteArray()));
            QVERIFY(byteReader.atEnd());
        }
    }

    void longItemIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("items");

        // At most 4 bytes an item.
        QTest::newRow("unquoted") << QByteArray("abcd,abcde,x") << QByteArrayList{"abcd"};
        // The quotes do not count but the comma between them does: ab,d is 4 bytes and passes,
        // ab,de is 5 and is refused.
        QTest::newRow("quoted") << QByteArray("\"ab,d\",\"ab,de\"") << QByteArrayList{"ab,d"};
        QTest::newRow("the last one") << QByteArray("a\r\nlonger") << QByteArrayList{"a"};
    }
    void longItemIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, items);

        // The first call hands over all the bytes and leaves the capture empty, so the second call
        // ends the input.
        ByteItemReader reader([bytes = bytes]() mutable { return std::exchange(bytes, {}); }, 4);
        QByteArrayList read;
        while (!reader.atEnd()) {
            const std::optional<QByteArray> item = reader.next();
            if (!item)
                break;
            read << *item;
        }
        QCOMPARE(read, items);
        // Refused, and nothing after it.
        QVERIFY(reader.atEnd());
        // The refusal stays: a later call gives nullopt again, not the empty item of a normal end.
        QCOMPARE(reader.next(), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestItemReader)
#include "tst_item_reader.moc"
