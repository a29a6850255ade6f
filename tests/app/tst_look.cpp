#include "app/language.h"
#include "app/look.h"
#include "app/main_window_host.h"
#include "arrange/dump_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/main_window.h"
#include "tests/support/controls.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

Q_DECLARE_METATYPE(Language)

namespace {

// The three windows, built as the program builds them.
struct Windows {
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    MainWindow mainWindow{port, notifier};
    DumpWindow dumpWindow;
    MainWindowHost host{mainWindow};
    FileDialog fileDialog{port, notifier, host, clock, timer};

    QList<QWidget *> all() { return {&mainWindow, &dumpWindow, &fileDialog}; }
    // Shown, so that the status bar is laid out with its texts.
    bool showMainWindow()
    {
        mainWindow.show();
        return QTest::qWaitForWindowExposed(&mainWindow);
    }
};

// The status bar is laid out by the window as it is shown; it is no part of
// the design, so its fields' places follow the look.
bool inStatusBar(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const QStatusBar *>(p))
            return true;
    }
    return false;
}

QString where(const QWidget *w)
{
    return w->window()->objectName() + u'.' + w->objectName();
}

bool isUpright(const QWidget *w)
{
    return w->property("caption").isValid();
}

QStyleOptionButton buttonOption(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return option;
}

QStyleOptionGroupBox groupBoxOption(QGroupBox *box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return option;
}

// Where an option or a check box puts its indicator and its caption, in its
// own coordinates.
struct Indicated {
    QRect indicator;
    QRect caption;
};

Indicated indicated(QAbstractButton *button)
{
    const bool radio = qobject_cast<QRadioButton *>(button);
    const QStyleOptionButton option = buttonOption(button);
    QStyle *style = button->style();
    const QRect contents = style->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    Indicated out;
    out.indicator = style->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    // Check1 is narrower than its caption by design: the label beside it
    // names the box.
    if (button->objectName() != QLatin1String("Check1")) {
        out.caption = button->fontMetrics().boundingRect(
            contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, button->text());
    }
    return out;
}

// The flags a push button's caption is laid out with: one line when it fits,
// wrapped at word boundaries when it does not.
int pushButtonFlags(const QPushButton *button, const QRect &contents)
{
    const bool fits = button->fontMetrics().horizontalAdvance(button->text()) <= contents.width();
    return Qt::AlignCenter | Qt::TextShowMnemonic | (fits ? 0 : Qt::TextWordWrap);
}

QRect pushButtonContents(QPushButton *button)
{
    const QStyleOptionButton option = buttonOption(button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// What a control paints its caption into must lie inside its rectangle. The
// problems found, one line each; empty when everything fits.
QStringList captionProblems(QWidget *w)
{
    QStringList problems;
    auto require = [&](bool ok, const QString &what) {
        if (!ok)
            problems << where(w) + QStringLiteral(": ") + what;
    };
    auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const QRect own = w->rect();
    const QFontMetrics metrics = w->fontMetrics();

    if (auto *label = qobject_cast<QLabel *>(w)) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect used = metrics.boundingRect(label->contentsRect(), flags, label->text());
        require(label->contentsRect().contains(used),
                QStringLiteral("caption %1 outside %2").arg(text(used), text(own)));
    } else if (auto *option = qobject_cast<QRadioButton *>(w); option || qobject_cast<QCheckBox *>(w)) {
        const Indicated parts = indicated(static_cast<QAbstractButton *>(w));
        require(own.contains(parts.indicator),
                QStringLiteral("indicator %1 outside %2").arg(text(parts.indicator), text(own)));
        require(qAbs(parts.indicator.center().y() - own.center().y()) <= 1,
                QStringLiteral("indicator %1 not centred in %2").arg(text(parts.indicator), text(own)));
        if (!parts.caption.isNull()) {
            require(own.contains(parts.caption),
                    QStringLiteral("caption %1 outside %2").arg(text(parts.caption), text(own)));
            require(!parts.caption.intersects(parts.indicator), QStringLiteral("caption over its indicator"));
        }
    } else if (auto *button = qobject_cast<QPushButton *>(w); button && button->property("turned").toBool()) {
        // Turned on its side: the strip's height is the width of its lines.
        const QRect line(0, 0, own.height() - 4, own.width());
        const QRect used = metrics.boundingRect(line, Qt::AlignCenter | Qt::TextWordWrap, button->text());
        require(line.contains(used),
                QStringLiteral("turned caption %1 outside %2").arg(text(used), text(line)));
    } else if (button && isUpright(button)) {
        // One character a line, each line as high as the font's own line.
        const QStringList lines = button->text().split(u'\n');
        require(lines.size() * metrics.height() <= own.height() - 4,
                QStringLiteral("%1 lines of %2 px in %3 px")
                    .arg(lines.size())
                    .arg(metrics.height())
                    .arg(own.height()));
        for (const QString &line : lines) {
            require(metrics.horizontalAdvance(line) <= own.width() - 4,
                    QStringLiteral("%1 is %2 px wide in %3 px")
                        .arg(line)
                        .arg(metrics.horizontalAdvance(line))
                        .arg(own.width()));
        }
    } else if (button) {
        const QRect contents = pushButtonContents(button);
        const QRect used = metrics.boundingRect(contents, pushButtonFlags(button, contents), button->text());
        require(
            used.left() >= contents.left() && used.right() <= contents.right() && own.contains(used),
            QStringLiteral("caption %1 outside %2 (contents %3)").arg(text(used), text(own), text(contents)));
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        const QStyleOptionGroupBox boxOption = groupBoxOption(box);
        const QRect labelRect =
            box->style()->subControlRect(QStyle::CC_GroupBox, &boxOption, QStyle::SC_GroupBoxLabel, box);
        require(own.contains(labelRect),
                QStringLiteral("caption %1 outside %2").arg(text(labelRect), text(own)));
        require(metrics.horizontalAdvance(box->title()) <= labelRect.width(),
                QStringLiteral("caption cut to %1 px").arg(labelRect.width()));
    }
    return problems;
}

// The part of a control that shows something, in its parent's coordinates:
// an option's indicator and caption, a label's text, or the whole control.
QRect paintedPart(QWidget *w)
{
    QRect part = w->rect();
    if (auto *button = qobject_cast<QAbstractButton *>(w);
        qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w)) {
        const Indicated parts = indicated(button);
        part = parts.indicator.united(parts.caption);
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        part = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
    }
    return part.translated(w->pos());
}

} // namespace

// The windows as the operator sees them in the program's look: every caption
// fits its control, nothing is drawn over anything else, frames are bordered
// by their designed rectangles, and the places and sizes stay as designed.
// Each check runs in the designed Japanese and again in English.
class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void lookKeepsTheDesignedPlaces();
    void oneInterfaceFont();
    void captionsFit();
    void nothingDrawnOverAnything();
    void framesBorderedByTheirRectangles();
    void fileChooserColumnsFit();

private:
    // Every control's place in the system's plain look, before the
    // program's own is installed.
    QMap<QString, QRect> m_plainPlaces;
    std::unique_ptr<Translations> m_translations;
};

void TestLook::initTestCase_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("Japanese") << Language::Japanese;
    QTest::newRow("English") << Language::English;
}

void TestLook::init()
{
    QFETCH_GLOBAL(Language, language);
    m_translations = std::make_unique<Translations>(language);
    QCOMPARE(m_translations->loaded().contains(QStringLiteral("korvela_en.qm")),
             language == Language::English);
}

void TestLook::cleanup()
{
    m_translations.reset();
}

void TestLook::initTestCase()
{
    {
        Windows plain;
        for (QWidget *window : plain.all()) {
            for (QWidget *w : namedControls(*window)) {
                if (!inStatusBar(w))
                    m_plainPlaces.insert(where(w), w->geometry());
            }
        }
    }
    QVERIFY(m_plainPlaces.size() > 40);
    installClassicLook();
}

void TestLook::lookKeepsTheDesignedPlaces()
{
    Windows windows;
    QMap<QString, QRect> places;
    for (QWidget *window : windows.all()) {
        for (QWidget *w : namedControls(*window)) {
            if (!inStatusBar(w))
                places.insert(where(w), w->geometry());
        }
    }
    QCOMPARE(places, m_plainPlaces);
}

void TestLook::oneInterfaceFont()
{
    const QFont font = QApplication::font();
    QCOMPARE(font.pointSize(), 9);
    const QFontInfo used(font);
    QVERIFY2(used.family() == QLatin1String("VL PGothic"),
             qPrintable(used.family() + QStringLiteral(" stands in: is fonts-vlgothic installed?")));
    const int line = QFontMetrics(font).height();
    QVERIFY2(line >= 12 && line <= 13, qPrintable(QString::number(line)));

    Windows windows;
    for (QWidget *window : windows.all()) {
        for (QWidget *w : namedControls(*window)) {
            if (where(w) == QLatin1String("Form3.Command6"))
                continue;
            QVERIFY2(QFontInfo(w->font()).family() == used.family(), qPrintable(where(w)));
        }
    }
    // The font the data file upload asks for is missing here; a monospaced Gothic stands in.
    auto *command6 = windows.fileDialog.findChild<QPushButton *>(QStringLiteral("Command6"));
    const QFontInfo gothic(command6->font());
    QCOMPARE(gothic.family(), QStringLiteral("VL Gothic"));
    QCOMPARE(QFontMetrics(command6->font()).horizontalAdvance(QStringLiteral("0000")),
             QFontMetrics(command6->font()).horizontalAdvance(QStringLiteral("iiii")));
}

void TestLook::captionsFit()
{
    Windows windows;
    QVERIFY(windows.showMainWindow());
    QStringList problems;
    int checked = 0;
    for (QWidget *window : windows.all()) {
        for (QWidget *w : namedControls(*window)) {
            problems << captionProblems(w);
            checked += qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w) ||
                qobject_cast<QGroupBox *>(w);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // At least the designs' 17 options, 1 check box, 7 + 6 buttons, 2 + 6
    // labels and 5 frames were looked at.
    QVERIFY2(checked >= 44, qPrintable(QString::number(checked)));

    // The one caption too long for its button is wrapped at its spaces.
    auto *clear = windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Command7"));
    const QRect contents = pushButtonContents(clear);
    QVERIFY(pushButtonFlags(clear, contents) & Qt::TextWordWrap);
    const int line = clear->fontMetrics().height();
    const int height =
        clear->fontMetrics().boundingRect(contents, pushButtonFlags(clear, contents), clear->text()).height();
    QVERIFY2(height > line && height <= 2 * line + 1, qPrintable(QString::number(height)));
}

void TestLook::nothingDrawnOverAnything()
{
    Windows windows;
    QVERIFY(windows.showMainWindow());
    QStringList problems;
    for (QWidget *window : windows.all()) {
        const QList<QWidget *> all = namedControls(*window);
        for (qsizetype i = 0; i < all.size(); ++i) {
            for (qsizetype j = i + 1; j < all.size(); ++j) {
                // A field kept hidden until it has something to say draws nothing.
                if (all[i]->parentWidget() != all[j]->parentWidget() || all[i]->isHidden() ||
                    all[j]->isHidden())
                    continue;
                if (paintedPart(all[i]).intersects(paintedPart(all[j])))
                    problems << where(all[i]) + QStringLiteral(" and ") + all[j]->objectName();
            }
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestLook::framesBorderedByTheirRectangles()
{
    Windows windows;
    windows.mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.mainWindow));
    const QList<QGroupBox *> frames = windows.mainWindow.findChildren<QGroupBox *>();
    QCOMPARE(frames.size(), 5);
    for (QGroupBox *box : frames) {
        const QString name = box->objectName();
        const QStyleOptionGroupBox option = groupBoxOption(box);
        QStyle *style = box->style();
        const QRect border =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
        const QRect caption =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const QRect contents =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box);

        // The border runs along the designed rectangle's edges and through the
        // middle of the caption.
        QCOMPARE(border.left(), 0);
        QCOMPARE(border.right(), box->width() - 1);
        QCOMPARE(border.bottom(), box->height() - 1);
        QVERIFY2(qAbs(border.top() - caption.center().y()) <= 1, qPrintable(name));
        QVERIFY2(contents.top() > caption.bottom(), qPrintable(name));

        for (auto *radio : box->findChildren<QRadioButton *>()) {
            const QString which = name + u'.' + radio->objectName();
            const QRect place = radio->geometry();
            QVERIFY2(contents.contains(place), qPrintable(which));
            QVERIFY2(place.top() > caption.bottom(), qPrintable(which));
        }

        // As drawn: a line at each edge of the rectangle, broken behind the
        // caption.
        const QImage image = box->grab().toImage();
        const QRgb background = image.pixel(box->width() / 2, box->height() / 2);
        const int y = border.top();
        QVERIFY2(image.pixel(box->width() / 2, box->height() - 1) != background, qPrintable(name));
        QVERIFY2(image.pixel(0, box->height() / 2) != background, qPrintable(name));
        QVERIFY2(image.pixel(box->width() - 1, box->height() / 2) != background, qPrintable(name));
        QVERIFY2(image.pixel(caption.right() + 3, y) != background, qPrintable(name));
        QVERIFY2(image.pixel(caption.left() + 1, y) == background, qPrintable(name));
    }
}

// The toolkit's file chooser (the record's) shows each file's size and date
// whole, in either language.
void TestLook::fileChooserColumnsFit()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const auto &[name, size] : {std::pair{"small", 1023}, std::pair{"large", 1023 * 1024 + 1000}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    QFileDialog chooser(nullptr, QString(), folder.path());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    auto *details = chooser.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(details && details->isVisible());
    QAbstractItemModel *model = details->model();
    QTRY_COMPARE(model->rowCount(details->rootIndex()), 2);
    const QFontMetrics metrics(details->font());
    for (int row = 0; row < 2; ++row) {
        for (const int column : {1, 3}) {
            const QString text = model->index(row, column, details->rootIndex()).data().toString();
            QVERIFY2(metrics.horizontalAdvance(text) < details->header()->sectionSize(column),
                     qPrintable(text));
        }
    }
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
