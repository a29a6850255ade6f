/*
 * Checks that a baud, parity, data bits and stop bits text is parsed, merged with the line's
 * current settings and written back as text, and that the result survives a trip through termios
 * flags. Each test takes its rows from the _data slot of the same name and builds its settings or
 * termios afresh, so the tests share no state. The translation test parses a text, applies it and
 * reads it back, so it leans on the parser too. The last one sets raw flags directly, to cover
 * combinations that applying settings would not produce.
 */
#include "platform/line_settings.h"

#include <QTest>

#include <termios.h>

// The settings text both ways, and its translation into the line's termios.
class TestLineSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: parse_data() fills the rows, then parse() runs
    // once for each. Renaming one without the other breaks the pair.
    void parse_data();
    void parse();
    void termiosTranslation_data();
    void termiosTranslation();
    void flowReadBack_data();
    void flowReadBack();
};

void TestLineSettings::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result"); // against a current line of 4800,E,7,2

    QTest::newRow("full") << "2400,N,8,1" << true << "2400,N,8,1";
    QTest::newRow("lower-case parity") << "9600,o,8,1" << true << "9600,O,8,1";
    QTest::newRow("spaces around fields") << " 300 , N , 8 , 1 " << true << "300,N,8,1";
    // An empty field keeps the current value: of 4800,E,7,2 only the baud changes, giving
    // 300,E,7,2.
    QTest::newRow("baud alone keeps the rest") << "300,,," << true << "300,E,7,2";
    QTest::newRow("all empty keeps the line") << ",,," << true << "4800,E,7,2";
    QTest::newRow("stop bits alone") << ",,,1" << true << "4800,E,7,1";
    // Fields missing at the end count as empty ones, so no commas are needed.
    QTest::newRow("fewer fields") << "1200" << true << "1200,E,7,2";
    QTest::newRow("a rate without a speed code") << "31250,N,8,1" << true << "31250,N,8,1";
    QTest::newRow("an uneven rate") << "9601" << true << "9601,E,7,2";
    QTest::newRow("baud zero") << "0,N,8,1" << false << "";
    QTest::newRow("baud below zero") << "-300,N,8,1" << false << "";
    // 2147483648 is one more than the largest 32-bit int, so it must be refused rather than wrap
    // to a negative rate.
    QTest::newRow("baud past an int") << "2147483648,N,8,1" << false << "";
    QTest::newRow("baud not a whole number") << "9600.5,N,8,1" << false << "";
    QTest::newRow("baud not a number") << "fast,N,8,1" << false << "";
    QTest::newRow("unknown parity") << "9600,X,8,1" << false << "";
    // Starts with a valid letter, so a parser that looked only at the first character would let it
    // through.
    QTest::newRow("parity word") << "9600,NO,8,1" << false << "";
    QTest::newRow("nine data bits") << "9600,N,9,1" << false << "";
    QTest::newRow("stop bits 1.5") << "9600,N,8,1.5" << false << "";
    QTest::newRow("stray field") << "9600,N,8,1,0" << false << "";
}

void TestLineSettings::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    // Differs from the "full" row in all four fields, so a field wrongly kept from the current
    // line shows up there.
    const LineSettings current{4800, 'E', 7, 2};
    const ResultOf<LineSettings> parsed = parseSettings(text, current);
    // A mismatch returns from the test here, so value() below is reached only when the parse
    // succeeded.
    QCOMPARE(parsed.ok(), accepted);
    if (accepted) {
        QCOMPARE(settingsText(parsed.value()), result);
        QVERIFY(parsed.detail().isEmpty());
    } else {
        QCOMPARE(parsed.cause(), Cause::Refused);
        // A refusal carries the whole text as it was given, not just the field at fault.
        QCOMPARE(parsed.failure().text, text);
    }
}

void TestLineSettings::termiosTranslation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("handshaking");
    // Holds the termios speed code, such as B9600, not the number of bits per second. The uint
    // casts in the rows are needed because a value must have exactly its column's type.
    QTest::addColumn<uint>("speed");
    QTest::addColumn<uint>("size");
    QTest::addColumn<bool>("parity");
    QTest::addColumn<bool>("odd");
    QTest::addColumn<bool>("twoStops");
    QTest::addColumn<bool>("rtsCts");
    QTest::addColumn<bool>("xonXoff");

    QTest::newRow("9600,N,8,1 none") << "9600,N,8,1" << 0 << uint(B9600) << uint(CS8) << false << false
                                     << false << false << false;
    QTest::newRow("300,E,7,2 xon") << "300,E,7,2" << 1 << uint(B300) << uint(CS7) << true << false << true
                                   << false << true;
    QTest::newRow("2400,O,8,1 rts") << "2400,O,8,1" << 2 << uint(B2400) << uint(CS8) << true << true << false
                                    << true << false;
    QTest::newRow("4800,N,7,1 both") << "4800,N,7,1" << 3 << uint(B4800) << uint(CS7) << false << false
                                     << false << true << true;
    QTest::newRow("1200,O,6,2 none") << "1200,O,6,2" << 0 << uint(B1200) << uint(CS6) << true << true << true
                                     << false << false;
    QTest::newRow("115200,N,8,1 none")
        << "115200,N,8,1" << 0 << uint(B115200) << uint(CS8) << false << false << false << false << false;
    QTest::newRow("921600,E,8,1 rts")
        << "921600,E,8,1" << 2 << uint(B921600) << uint(CS8) << true << false << false << true << false;
    // No code of its own: marked for a rate in bits per second.
    QTest::newRow("31250,N,8,2 xon") << "31250,N,8,2" << 1 << uint(kSpeedInBits) << uint(CS8) << false
                                     << false << true << false << true;
    QTest::newRow("250000,O,7,1 none")
        << "250000,O,7,1" << 0 << uint(kSpeedInBits) << uint(CS7) << true << true << false << false << false;
}

void TestLineSettings::termiosTranslation()
{
    QFETCH(QString, text);
    QFETCH(int, handshaking);
    QFETCH(uint, speed);
    QFETCH(uint, size);
    QFETCH(bool, parity);
    QFETCH(bool, odd);
    QFETCH(bool, twoStops);
    QFETCH(bool, rtsCts);
    QFETCH(bool, xonXoff);

    // Starts with flags that must go, so the checks below prove they are cleared and not merely
    // never set.
    termios tio{};
    tio.c_iflag = IXANY | ICRNL; // what a cooked line may hold before
    tio.c_cflag = CIBAUD;        // and an input speed of its own
    tio.c_lflag = ECHO | ICANON;
    // The rows name all four fields, so nothing is taken from the default settings.
    const LineSettings settings = parseSettings(text, LineSettings{}).value();
    applyToTermios(settings, FlowControl(handshaking), tio);

    QCOMPARE(uint(cfgetospeed(&tio)), speed);
    QCOMPARE(uint(cfgetispeed(&tio)), speed);
    // The input runs at the output's speed.
    QCOMPARE(uint(tio.c_cflag & CIBAUD), 0u);
    // The size is a field of several bits, so it is compared whole; testing single bits could take
    // CS8 for CS7.
    QCOMPARE(uint(tio.c_cflag & CSIZE), size);
    QCOMPARE(bool(tio.c_cflag & PARENB), parity);
    // False for even parity and for none alike; PARENB above tells those two apart.
    QCOMPARE(bool(tio.c_cflag & PARODD), odd);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStops);
    QCOMPARE(bool(tio.c_cflag & CRTSCTS), rtsCts);
    QCOMPARE(bool(tio.c_iflag & IXON), xonXoff);
    QCOMPARE(bool(tio.c_iflag & IXOFF), xonXoff);
    QVERIFY(!(tio.c_iflag & IXANY));
    QVERIFY(!(tio.c_iflag & ICRNL));
    // ICANON would hold input back until a line ends, and ECHO would send received bytes back.
    QVERIFY(!(tio.c_lflag & (ECHO | ICANON)));
    QVERIFY(tio.c_cflag & CREAD);
    // Read back, a line that took everything runs as asked.
    QCOMPARE(readTermios(tio, settings.baud), (LineState{settings, FlowControl(handshaking)}));
}

void TestLineSettings::flowReadBack_data()
{
    // Flags as a line may hold them, set by another program or a driver.
    QTest::addColumn<uint>("iflag");
    QTest::addColumn<uint>("cflag");
    QTest::addColumn<int>("handshaking");

    QTest::newRow("none") << 0u << 0u << int(FlowControl::None);
    // IXON governs output and IXOFF input; one direction alone does not count as XON/XOFF.
    QTest::newRow("IXON alone") << uint(IXON) << 0u << int(FlowControl::None);
    QTest::newRow("IXOFF alone") << uint(IXOFF) << 0u << int(FlowControl::None);
    QTest::newRow("IXON and IXOFF") << uint(IXON | IXOFF) << 0u << int(FlowControl::XonXoff);
    QTest::newRow("IXON, IXOFF and IXANY") << uint(IXON | IXOFF | IXANY) << 0u << int(FlowControl::XonXoff);
    QTest::newRow("CRTSCTS") << 0u << uint(CRTSCTS) << int(FlowControl::RtsCts);
    // A lone IXON is left out of the answer, but RTS/CTS still counts.
    QTest::newRow("CRTSCTS and IXON alone") << uint(IXON) << uint(CRTSCTS) << int(FlowControl::RtsCts);
    QTest::newRow("CRTSCTS and IXOFF alone") << uint(IXOFF) << uint(CRTSCTS) << int(FlowControl::RtsCts);
    QTest::newRow("CRTSCTS, IXON and IXOFF")
        << uint(IXON | IXOFF) << uint(CRTSCTS) << int(FlowControl::RtsCtsXonXoff);
}

void TestLineSettings::flowReadBack()
{
    QFETCH(uint, iflag);
    QFETCH(uint, cflag);
    QFETCH(int, handshaking);
    termios tio{};
    // Applied before the row's flags are added: with no flow control it sets none of them, so what
    // is read back comes from the row alone.
    applyToTermios(LineSettings{}, FlowControl::None, tio);
    tio.c_iflag |= iflag;
    tio.c_cflag |= cflag;
    QCOMPARE(readTermios(tio, 9600).handshaking, FlowControl(handshaking));
}

QTEST_APPLESS_MAIN(TestLineSettings)
#include "tst_line_settings.moc"
