/*
 * Checks which language is derived from locale settings and from a typed name, then that the
 * windows and the toolkit's own dialogs show their texts in that language. The first two tests
 * call plain functions on values. The caption and dialog tests install a Translations object
 * first, build a main window on a doubled port and a recording notifier, and read the texts back
 * from its widgets. Table-driven tests take their rows from the matching _data method.
 */
#include "app/language.h"
#include "arrange/dump_window.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/shown_dialog.h"
#include "version.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// QTest carries column values in QVariant, so both types are made known to the meta-type system
// before addColumn and QFETCH name them.
Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(LocaleVariables)

// Which language the program speaks, and the windows' captions in each.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its rows by name alone: X_data runs before X, which then runs once
    // per row. Renaming one without the other leaves QFETCH with no data.
    void languageOfLocale_data();
    void languageOfLocale();
    void languageNamed();
    void captions_data();
    void captions();
    void toolkitDialogs_data();
    void toolkitDialogs();
};

// The rows pin down an order: LC_ALL, then LC_MESSAGES, then LANG gives the locale, and LANGUAGE
// may override it only when that locale names a real language.
void TestLanguage::languageOfLocale_data()
{
    QTest::addColumn<LocaleVariables>("locale");
    QTest::addColumn<Language>("language");

    using L = Language;
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    QTest::newRow("nothing set") << LocaleVariables{} << L::Japanese;
    QTest::newRow("LANG=ja_JP.UTF-8") << LocaleVariables{{}, {}, {}, "ja_JP.UTF-8"} << L::Japanese;
    QTest::newRow("LANG=ja_JP.eucJP") << LocaleVariables{{}, {}, {}, "ja_JP.eucJP"} << L::Japanese;
    QTest::newRow("LANG=ja") << LocaleVariables{{}, {}, {}, "ja"} << L::Japanese;
    // C, C.UTF-8 and POSIX name no language, so they give the same default as nothing set.
    QTest::newRow("LANG=C") << LocaleVariables{{}, {}, {}, "C"} << L::Japanese;
    QTest::newRow("LANG=C.UTF-8") << LocaleVariables{{}, {}, {}, "C.UTF-8"} << L::Japanese;
    QTest::newRow("LANG=POSIX") << LocaleVariables{{}, {}, {}, "POSIX"} << L::Japanese;
    QTest::newRow("LANG=en_US.UTF-8") << LocaleVariables{{}, {}, {}, "en_US.UTF-8"} << L::English;
    // English serves for languages other than Japanese, not just for English locales.
    QTest::newRow("LANG=de_DE.UTF-8") << LocaleVariables{{}, {}, {}, "de_DE.UTF-8"} << L::English;
    QTest::newRow("LANG=fr_FR@euro") << LocaleVariables{{}, {}, {}, "fr_FR@euro"} << L::English;
    QTest::newRow("LC_ALL beats LANG") << LocaleVariables{{}, "en_GB.UTF-8", {}, "ja_JP.UTF-8"} << L::English;
    // A C in LC_ALL still hides LANG: en_US.UTF-8 is not reached and the default, Japanese,
    // applies.
    QTest::newRow("LC_ALL=C beats LANG") << LocaleVariables{{}, "C", {}, "en_US.UTF-8"} << L::Japanese;
    QTest::newRow("LC_MESSAGES beats LANG")
        << LocaleVariables{{}, {}, "ja_JP.UTF-8", "en_US.UTF-8"} << L::Japanese;
    QTest::newRow("LC_ALL beats LC_MESSAGES")
        << LocaleVariables{{}, "en_US.UTF-8", "ja_JP.UTF-8", {}} << L::English;
    QTest::newRow("LANGUAGE beats LANG") << LocaleVariables{"ja:en", {}, {}, "en_US.UTF-8"} << L::Japanese;
    // Only the head of the list counts: "en_GB:ja" gives English although ja follows and LANG is
    // Japanese.
    QTest::newRow("LANGUAGE's first entry")
        << LocaleVariables{"en_GB:ja", {}, {}, "ja_JP.UTF-8"} << L::English;
    QTest::newRow("LANGUAGE is not weighed under C")
        << LocaleVariables{"en", "C.UTF-8", {}, {}} << L::Japanese;
    // With no locale variable set the locale is C, so "en" is ignored just as in the row above.
    QTest::newRow("LANGUAGE alone is not weighed") << LocaleVariables{"en", {}, {}, {}} << L::Japanese;
    QTest::newRow("empty LANGUAGE") << LocaleVariables{"", {}, {}, "en_US.UTF-8"} << L::English;
}

void TestLanguage::languageOfLocale()
{
    QFETCH(LocaleVariables, locale);
    QFETCH(Language, language);
    QCOMPARE(languageOf(locale), language);
}

void TestLanguage::languageNamed()
{
    // The leading :: is needed: inside the class the plain name finds this test slot, which hides
    // the free function.
    QCOMPARE(::languageNamed(QStringLiteral("ja")), Language::Japanese);
    QCOMPARE(::languageNamed(QStringLiteral("en")), Language::English);
    // The match is exact. "EN" fails on its case, and "ja_JP" is refused here although languageOf
    // accepts it as a locale.
    for (const char *name : {"", "fr", "EN", "english", "ja_JP"})
        QCOMPARE(::languageNamed(QString::fromLatin1(name)), std::nullopt);
}

void TestLanguage::captions_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("expected"); // objectName=caption

    // The tests run under C.UTF-8, where the locale's language is Japanese.
    QTest::newRow("the locale's, under C.UTF-8")
        << languageOf(localeVariables())
        << QStringList{"Command1=送信",       "Command6=ＣＲ送信",
                       "Command4=データ整列", "Command2=終了",
                       "Command3=setting",    "Frame3=Stpo Bits",
                       "Option11=無し",       "Option12=偶数",
                       "Option13=奇数",       "pc21out=ファイル送信：保存：読込",
                       "lineMenuTitle=回線",  "Form2=binery data"};
    // This row names its language outright, so it does not depend on the environment the tests run
    // in.
    QTest::newRow("English") << Language::English
                             << QStringList{"Command1=Send",     "Command6=Send CR", "Command4=Arrange dump",
                                            "Command2=Exit",     "Frame3=Stop Bits", "Frame5=Flow Control",
                                            "Option11=None",     "Option12=Even",    "Option13=Odd",
                                            "Option14=None",     "pc21out=Files",    "lineMenuTitle=Line",
                                            "Form2=Binary data", "about=About"};
}

void TestLanguage::captions()
{
    QFETCH(Language, language);
    QFETCH(QStringList, expected);

    // Declared ahead of the windows, so the translations are in place while they are built and are
    // destroyed after them.
    const Translations translations(language);
    // The toolkit's own Japanese for its dialogs, in Japanese only.
    const QStringList loaded = translations.loaded();
    QCOMPARE(loaded.contains(QStringLiteral("korvela_en.qm")), language == Language::English);
    QCOMPARE(loaded.contains(QStringLiteral("qtbase_ja.qm")), language == Language::Japanese);
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow window(port, notifier);
    DumpWindow dump;
    for (const QString &row : expected) {
        const QString name = row.section(u'=', 0, 0);
        // Takes all that follows the first '=', so a caption may itself contain one: "Command1=送信"
        // splits into Command1 and 送信.
        const QString caption = row.section(u'=', 1);
        QString shown;
        // Form2 is the dump window itself, not a child of the main window, so the lookups below
        // could not find it.
        if (name == u"Form2")
            shown = dump.windowTitle();
        else if (auto *box = window.findChild<QGroupBox *>(name))
            shown = box->title();
        else if (auto *button = window.findChild<QAbstractButton *>(name))
            shown = button->text();
        else if (auto *action = window.findChild<QAction *>(name))
            shown = action->text();
        else
            QFAIL(qPrintable(name + QStringLiteral(" not found")));
        QCOMPARE(shown, caption);
    }

    // ABOUT's first line is the same in both languages.
    notifier.texts.clear();
    // The notifier was emptied just before, so the single text counted next can only come from
    // this trigger.
    window.findChild<QAction *>(QStringLiteral("about"))->trigger();
    QCOMPARE(notifier.texts.size(), 1);
    QVERIFY2(notifier.texts.first().startsWith(
                 QStringLiteral("Korvela Ver%1\r\n").arg(QLatin1String(kKorvelaVersion))),
             qPrintable(notifier.texts.first()));
}

void TestLanguage::toolkitDialogs_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("expected"); // what the boxes and the file chooser show

    // The order follows the reading order in the test: two buttons of the input box, three labels
    // of the file chooser, then its Save and Cancel. The & marks are compared too.
    QTest::newRow("Japanese")
        << Language::Japanese
        << QStringList{"OK",       "キャンセル", "アドレス:", "ファイル名(&N):", "ファイルの種類:",
                       "保存(&S)", "キャンセル"};
    QTest::newRow("English") << Language::English
                             << QStringList{"OK",    "Cancel", "Look in:", "File &name:", "Files of type:",
                                            "&Save", "Cancel"};
}

// The toolkit's own boxes and file chooser speak the program's language:
// the box "その他のポート…" and the record's file chooser as the operator
// meets them.
void TestLanguage::toolkitDialogs()
{
    QFETCH(Language, language);
    QFETCH(QStringList, expected);

    const Translations translations(language);
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow window(port, notifier);
    QStringList shown;
    // The trigger returns with the box still open, which lets the test look it up and read it.
    window.lineMenu().otherPortItem()->trigger();
    auto *box = shownDialog<QInputDialog>();
    QVERIFY(box);
    for (QPushButton *button : box->findChildren<QPushButton *>())
        shown << button->text();
    box->reject();
    // Checked before the chooser adds its texts, since a missing or extra button would shift the
    // later entries against the expected list.
    QCOMPARE(shown.size(), 2);

    QFileDialog chooser(&window);
    // A native chooser has no Qt child widgets to search, so the labels and buttons read below
    // exist only in Qt's own dialog.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // In the default open mode the button box holds Open instead of Save, and button(Save) would
    // return null.
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    // These object names belong to Qt's dialog, not to the program, so they depend on the
    // toolkit's internals.
    for (const char *label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        shown << chooser.findChild<QLabel *>(QString::fromLatin1(label))->text();
    const auto *buttons = chooser.findChild<QDialogButtonBox *>();
    shown << buttons->button(QDialogButtonBox::Save)->text()
          << buttons->button(QDialogButtonBox::Cancel)->text();
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
