#include "platform/item_reader.h"

#include <QTest>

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
        QTest::newRow("comma at the end") << "a," << QStringList{"a", ""};
        QTest::newRow("comma before line end") << "a,\nb" << QStringList{"a", "", "b"};
        QTest::newRow("comma then spaces") << "a, \n" << QStringList{"a", ""};
        QTest::newRow("spaces trimmed") << "  a b  ,\tc\t" << QStringList{"a b", "c"};
        QTest::newRow("quoted line end") << "\"x,\r\ny\",z" << QStringList{"x,\r\ny", "z"};
        QTest::newRow("quoted keeps spaces") << " \" q \" ,z" << QStringList{" q ", "z"};
        QTest::newRow("after closing quote dropped") << "\"ab\"cd,e" << QStringList{"ab", "e"};
        QTest::newRow("empty quotes") << "\"\",x" << QStringList{"", "x"};
        QTest::newRow("unclosed quote runs to the end") << "\"open,\nrest" << QStringList{"open,\nrest"};
        QTest::newRow("quote inside item") << "ab\"c,d" << QStringList{"ab\"c", "d"};
        QTest::newRow("japanese") << "日本,\"語,\"\r\n" << QStringList{"日本", "語,"};
    }
    void items()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);

        ItemReader reader(text);
        QStringList read;
        while (!reader.atEnd() && read.size() <= items.size())
            read << reader.next();
        QCOMPARE(read, items);
        QVERIFY(reader.atEnd());
        QCOMPARE(reader.next(), QString());
        QVERIFY(reader.atEnd());
    }
};

QTEST_APPLESS_MAIN(TestItemReader)
#include "tst_item_reader.moc"
