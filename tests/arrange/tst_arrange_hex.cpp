/*
 * Checks arrangeHex as a plain text-to-text function: each data row pairs a received dump with the
 * exact output expected, and arrange() compares the two. The rows settle that a comma completes a
 * value, and that after sixteen values two spaces, a colon, the checksum and CR LF are put in
 * while the input characters are copied unchanged. Further rows cover odd fields, line breaks and
 * sums wider than ordinary number types.
 */
#include "arrange/arrange_hex.h"

#include <QTest>

namespace {

// The values 'first' to 'first + count - 1' as two hex digits, each followed by a comma.
QString counting(int first, int count)
{
    QString text;
    // arg() writes hexadecimal digits in lower case, so toUpper() is needed: 10 becomes 0A.
    for (int v = first; v < first + count; ++v)
        text += QStringLiteral("%1,").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QString repeated(const QString &field, int count)
{
    return field.repeated(count);
}

} // namespace

// The checked lines built from received dumps.
class TestArrangeHex : public QObject
{
    Q_OBJECT

private slots:
    void arrange_data();
    void arrange();
};

void TestArrangeHex::arrange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // 1 to 16 add up to 136, hex 88, the checksum expected wherever this line is used.
    const QString one16 = counting(1, 16);

    QTest::newRow("01 to 10") << one16 << one16 + "  :88\r\n";
    QTest::newRow("sixteen FF") << repeated("FF,", 16) << repeated("FF,", 16) + "  :F0\r\n";
    QTest::newRow("lower-case digits") << repeated("ff,", 16) << repeated("ff,", 16) + "  :F0\r\n";
    QTest::newRow("sum 5 is one digit")
        << "05," + repeated("00,", 15) << "05," + repeated("00,", 15) + "  :5\r\n";
    QTest::newRow("sum 0") << repeated("00,", 16) << repeated("00,", 16) + "  :0\r\n";
    QTest::newRow("sum 16 is two digits")
        << "10," + repeated("00,", 15) << "10," + repeated("00,", 15) + "  :10\r\n";
    // F1 is 241, and fifteen ones make it 256, hex 100. A sum past FF is cut to its last two
    // digits, so 00 is expected here, while a sum of 0 gives a single 0.
    QTest::newRow("sum 256 keeps the leading 0")
        << "F1," + repeated("01,", 15) << "F1," + repeated("01,", 15) + "  :00\r\n";
    QTest::newRow("sum 261 keeps the leading 0")
        << "F6," + repeated("01,", 15) << "F6," + repeated("01,", 15) + "  :05\r\n";

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no commas") << "01 02 03\r\n"
                               << "01 02 03\r\n";
    QTest::newRow("fifteen values") << counting(1, 15) << counting(1, 15);
    // The comma is what completes a value, so the sixteenth is still open here and no checksum is
    // added.
    QTest::newRow("sixteen values, the last without its comma")
        << counting(1, 15) + "10" << counting(1, 15) + "10";
    QTest::newRow("twenty values") << counting(1, 20) << one16 + "  :88\r\n" + counting(17, 4);
    // The second line adds up to 4080, hex FF0, and shows F0. Carrying over the 88 of the first
    // line would show 78.
    QTest::newRow("thirty-two values, each line its own sum")
        << one16 + repeated("FF,", 16) << one16 + "  :88\r\n" + repeated("FF,", 16) + "  :F0\r\n";
    QTest::newRow("text after the last comma is kept") << one16 + "1" << one16 + "  :88\r\n1";

    // Empty fields read as 0 but still count as values.
    QTest::newRow("sixteen commas") << repeated(",", 16) << repeated(",", 16) + "  :0\r\n";
    QTest::newRow("comma first") << "," + repeated("11,", 15) << "," + repeated("11,", 15) + "  :FF\r\n";
    // The empty field is the second of the sixteen values: 1 + 0 + 14 is 15, a single F.
    QTest::newRow("two commas in a row")
        << "01,," + repeated("01,", 14) << "01,," + repeated("01,", 14) + "  :F\r\n";

    // A dump received as lines: the line break before a value is skipped when
    // reading it and copied to the output.
    QTest::newRow("CR LF between lines") << counting(1, 8) + "\r\n" + counting(9, 8) + "\r\n"
                                         << counting(1, 8) + "\r\n" + counting(9, 8) + "  :88\r\n\r\n";
    QTest::newRow("spaces around values") << repeated(" 01 ,", 16) << repeated(" 01 ,", 16) + "  :10\r\n";
    QTest::newRow("field longer than two digits counts whole")
        << "1FF," + repeated("00,", 15) << "1FF," + repeated("00,", 15) + "  :FF\r\n";
    // Wide values: the checksum is the low byte of the exact sum, however
    // wide the values and however far the sum passes what a double holds.
    QTest::newRow("value above 2^53")
        << "FFFFFFFFFFFFFF," + repeated("0,", 15) << "FFFFFFFFFFFFFF," + repeated("0,", 15) + "  :FF\r\n";
    QTest::newRow("values below 2^53, sum above")
        << repeated("1FFFFFFFFFFFFF,", 16) << repeated("1FFFFFFFFFFFFF,", 16) + "  :F0\r\n";
    // Nineteen digits make 2^72 + 1, so the low byte is 01.
    QTest::newRow("value wider than 64 bits") << "1000000000000000001," + repeated("0,", 15)
                                              << "1000000000000000001," + repeated("0,", 15) + "  :01\r\n";
    // The long field ends in FF, and 255 + 15 is 270, hex 10E, which leaves 0E.
    QTest::newRow("field of hundreds of digits") << QString(300, u'F') + "," +
            repeated("01,", 15) << QString(300, u'F') + "," + repeated("01,", 15) + "  :0E\r\n";
    QTest::newRow("sum of 256 is two digits") << repeated("10,", 16) << repeated("10,", 16) + "  :00\r\n";
    QTest::newRow("non-hex field reads as 0")
        << "zz," + repeated("01,", 15) << "zz," + repeated("01,", 15) + "  :F\r\n";
    QTest::newRow("Japanese text between values is copied")
        << "受信," + repeated("02,", 15) << "受信," + repeated("02,", 15) + "  :1E\r\n";
}

void TestArrangeHex::arrange()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(arrangeHex(text), expected);
}

QTEST_APPLESS_MAIN(TestArrangeHex)
#include "tst_arrange_hex.moc"
