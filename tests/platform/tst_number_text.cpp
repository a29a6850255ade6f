/*
 * Holds four functions to tables of cases: one writes a whole number with a place for its sign,
 * the others read the number at the front of a text and ignore what follows it. leadingNumber
 * gives 0 when there is no number, and leadingNumberIfAny tells that apart from a written 0. The
 * readers skip white space, even between digits, and accept full-width digits or hex letters.
 * leadingHexDigits takes hex digits without the &h prefix that the other two expect. The test
 * slots bear the functions' names, so calls need the leading :: to reach the function instead of
 * the slot.
 */
#include "platform/number_text.h"

#include <QTest>

#include <limits>

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void signedNumberText_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // The first place is kept for the sign: a space for zero and above, a minus below.
        QTest::newRow("zero") << qint64(0) << " 0";
        QTest::newRow("block size") << qint64(512) << " 512";
        QTest::newRow("negative") << qint64(-3) << "-3";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << " 9223372036854775807";
        // The magnitude, 9223372036854775808, does not fit in a qint64, so negating the number
        // before writing it would overflow.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    }
    void signedNumberText()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(::signedNumberText(n), text);
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");

        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("prefix alone") << "&h" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("ampersand without h") << "&x12" << 0.0;
        QTest::newRow("point alone") << "." << 0.0;

        QTest::newRow("integer") << "8" << 8.0;
        QTest::newRow("fraction then letter") << "12.5x" << 12.5;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("fraction without integer") << ".5" << 0.5;
        QTest::newRow("point without fraction") << "3." << 3.0;
        QTest::newRow("tenth is the nearest double") << "0.1" << 0.1;
        // The e ends the number like any other letter, giving 12 and not 12000.
        QTest::newRow("exponent is not read") << "12e3" << 12.0;
        QTest::newRow("comma stops") << "12,34" << 12.0;

        QTest::newRow("minus") << "-3" << -3.0;
        QTest::newRow("plus") << "+3" << 3.0;
        QTest::newRow("space after minus") << "- 3.5" << -3.5;
        QTest::newRow("minus alone") << "-" << 0.0;
        // A sign leads only into decimal digits; the & after it is none, so this is 0 and not -16.
        QTest::newRow("minus before hex") << "-&h10" << 0.0;

        // White space does not separate numbers: the two digits join into 12.
        QTest::newRow("spaces inside") << " 1 2" << 12.0;
        QTest::newRow("tab and line ends") << "\t7\r\n" << 7.0;
        QTest::newRow("line break inside hex") << "&h\r\n1F" << 31.0;
        QTest::newRow("space between & and h") << "& h1F" << 31.0;

        QTest::newRow("full-width digit") << "８" << 8.0;
        QTest::newRow("full-width number") << "１２.５" << 12.5;
        // Only the ASCII point starts a fraction, so reading ends after the first digit.
        QTest::newRow("full-width point is not read") << "１．５" << 1.0;

        QTest::newRow("hex lower") << "&hff" << 255.0;
        QTest::newRow("hex upper prefix") << "&HFF" << 255.0;
        // A is 10 and b is 11: 10 * 16 + 11 = 171.
        QTest::newRow("hex mixed case") << "&hAb" << 171.0;
        QTest::newRow("hex full-width letters") << "&hＦｆ" << 255.0;
        QTest::newRow("hex full-width digits") << "&h１０" << 16.0;
        QTest::newRow("hex stops at g") << "&hfg" << 15.0;
        QTest::newRow("hex stops at comma") << "&h1F,20" << 31.0;
        // Four digits are not taken as a signed 16-bit value, which would make this -1.
        QTest::newRow("hex has no sign") << "&hFFFF" << 65535.0;
        QTest::newRow("three hex digits") << "&h1FF" << 511.0;
        // A 1 and ten zeros is 16^10, or 2^40, which must not be cut to 32 bits.
        QTest::newRow("hex wider than 32 bits") << "&h10000000000" << 1099511627776.0;
        QTest::newRow("hex minus is not a digit") << "&h-1" << 0.0;

        // Too large for a double: the largest one, never 0 or infinity.
        const double largest = std::numeric_limits<double>::max();
        // 2e308 has as many digits as the largest double, about 1.8e308, but is above it, so
        // counting digits does not settle whether a number fits.
        QTest::newRow("309 digits past the largest") << "2" + QString(308, u'0') << largest;
        QTest::newRow("400 nines with a fraction") << QString(400, u'9') + ".5" << largest;
        QTest::newRow("minus 400 digits") << "-" + QString(400, u'7') << -largest;
        QTest::newRow("308 digits still read") << "1" + QString(307, u'0') << 1e307;
        // Leading zeros add length but no size, so a long text alone must not give the largest
        // value.
        QTest::newRow("400 zeros then 1") << QString(400, u'0') + "1" << 1.0;
        QTest::newRow("fraction too small") << "0." + QString(400, u'0') + "1" << 0.0;
        // 300 digits of 4 bits come to about 2^1200, past the double's limit near 2^1024.
        QTest::newRow("hex too large") << "&h" + QString(300, u'F') << largest;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(::leadingNumber(text), value);
        // An absent number is turned into 0 here, so both functions must agree on every row, with
        // or without a number.
        QCOMPARE(::leadingNumberIfAny(text).value_or(0), value);
    }

    // Whether a text holds a number at all; the value is leadingNumber's.
    void leadingNumberIfAny_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");

        QTest::newRow("empty") << "" << false;
        QTest::newRow("white space") << " \t\r\n" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("letters, then digits") << "x12" << false;
        QTest::newRow("point alone") << "." << false;
        QTest::newRow("sign and point") << "-." << false;
        QTest::newRow("minus before hex") << "-&h10" << false;
        QTest::newRow("prefix alone") << "&h" << false;
        QTest::newRow("prefix, then no hex digit") << "&hg" << false;
        QTest::newRow("ampersand without h") << "&x12" << false;
        QTest::newRow("full-width point alone") << "．" << false;

        // From here on most values are 0, which leadingNumber alone could not tell from the rows
        // above.
        QTest::newRow("0") << "0" << true;
        QTest::newRow("full-width 0") << "０" << true;
        QTest::newRow("point, then 0") << ".0" << true;
        QTest::newRow("minus 0") << "-0" << true;
        QTest::newRow("hex 0") << "&h0" << true;
        QTest::newRow("digits, then letters") << "3abc" << true;
        // The value is too small for a double and reads as 0, but digits were there, so it still
        // counts as a number.
        QTest::newRow("fraction too small") << "0." + QString(400, u'0') + "1" << true;
    }
    void leadingNumberIfAny()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        const std::optional<double> read = ::leadingNumberIfAny(text);
        QCOMPARE(read.has_value(), number);
        if (read)
            QCOMPARE(*read, ::leadingNumber(text));
    }

    void leadingHexDigits_data()
    {
        QTest::addColumn<QString>("text");
        // Holds the lowest 64 bits of the value; wider says whether significant digits went beyond
        // them.
        QTest::addColumn<quint64>("low");
        QTest::addColumn<bool>("wider");
        QTest::newRow("none") << "" << quint64(0) << false;
        QTest::newRow("stops at comma") << "1F,20" << quint64(0x1F) << false;
        QTest::newRow("spaces and full-width") << " Ｆ f\r\n" << quint64(0xFF) << false;
        // Fourteen digits are 56 bits, more than the 53 a double holds exactly, so the value has
        // to be gathered as an integer.
        QTest::newRow("above 2^53 exactly") << "FFFFFFFFFFFFFF" << quint64(0xFFFFFFFFFFFFFF) << false;
        QTest::newRow("64 bits") << QString(16, u'F') << ~quint64(0) << false;
        // This is 2^64, whose low 64 bits are all zero: only wider sets it apart from a text
        // without digits.
        QTest::newRow("65 bits") << "1" + QString(16, u'0') << quint64(0) << true;
        QTest::newRow("leading zeros are not width") << QString(40, u'0') + "AB" << quint64(0xAB) << false;
        // The & is not a hex digit and ends the reading at once, so the prefix has to be gone
        // before the call.
        QTest::newRow("no prefix inside") << "&h12" << quint64(0) << false;
    }
    void leadingHexDigits()
    {
        QFETCH(QString, text);
        QFETCH(quint64, low);
        QFETCH(bool, wider);
        const HexDigits digits = ::leadingHexDigits(text);
        QCOMPARE(digits.low, low);
        QCOMPARE(digits.wider, wider);
    }
};

// No application object is made; these functions are tested without an event loop.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
