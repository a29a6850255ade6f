/*
 * Chooses between Japanese and English and loads the matching Qt translations. The environment's
 * locale variables go through languageOf, a --language value through languageNamed, and the result
 * is handed to Translations, which needs a running application and must be destroyed before it.
 */
#include "app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>

namespace {

// The language part of a locale name: "en" of "en_US.UTF-8", "ja" of
// "ja_JP.eucJP@x".
QString languagePart(const QString &name)
{
    // The earliest separator wins: in "ja_JP.eucJP@x" they stand at 2, 5 and 11, so "ja" is left.
    qsizetype end = name.size();
    for (const QChar c : {u'_', u'.', u'@', u'-'}) {
        const qsizetype at = name.indexOf(c);
        if (at >= 0)
            end = std::min(end, at);
    }
    return name.left(end).toLower();
}

bool isCLocale(const QString &name)
{
    const QString part = languagePart(name);
    return part.isEmpty() || part == u"c" || part == u"posix";
}

// Where an installed program finds its translations: share/korvela/translations
// beside the bin folder it runs from.
QString installedFolder()
{
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    const QString path = program.canonicalFilePath();
    if (path.isEmpty())
        return {};
    return QDir(QFileInfo(path).absolutePath())
        .absoluteFilePath(QStringLiteral("../" KORVELA_TRANSLATIONS_DIR));
}

} // namespace

LocaleVariables localeVariables()
{
    return {qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
            qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")};
}

Language languageOf(const LocaleVariables &locale)
{
    QString name = locale.lcAll;
    if (name.isEmpty())
        name = locale.lcMessages;
    if (name.isEmpty())
        name = locale.lang;
    // Tested before LANGUAGE is looked at, so LANG=C with LANGUAGE=en still gives Japanese.
    if (isCLocale(name))
        return Language::Japanese;
    // LANGUAGE's first entry says which language of the locale's is meant.
    const QString first = locale.language.section(u':', 0, 0);
    if (!first.isEmpty())
        name = first;
    const QString part = languagePart(name);
    // The C test is repeated because LANGUAGE's first entry may have replaced the name. With
    // LANG=en_US.UTF-8, LANGUAGE=ja:en gives Japanese.
    return part == u"ja" || isCLocale(name) ? Language::Japanese : Language::English;
}

std::optional<Language> languageNamed(const QString &name)
{
    if (name == u"ja")
        return Language::Japanese;
    if (name == u"en")
        return Language::English;
    return std::nullopt;
}

Translations::Translations(Language language)
{
    if (language == Language::Japanese) {
        // Missing (the package not installed), the toolkit's dialogs stay
        // English and the program's own texts Japanese.
        install(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                    .absoluteFilePath(QStringLiteral("qtbase_ja.qm")));
        return;
    }
    const QStringList filter{QStringLiteral("*_en.qm")};
    const QString installed = installedFolder();
    // An empty path would make QDir mean the current directory, hence the built-in folder in its
    // place.
    QDir folder(installed.isEmpty() ? QStringLiteral(":/i18n") : installed);
    if (folder.entryList(filter, QDir::Files).isEmpty())
        folder.setPath(QStringLiteral(":/i18n"));
    // Qt searches the translator installed last first, so where two files translate the same text,
    // the later name wins.
    const QStringList names = folder.entryList(filter, QDir::Files, QDir::Name);
    for (const QString &name : names)
        install(folder.absoluteFilePath(name));
}

void Translations::install(const QString &path)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(path))
        return;
    // Qt does not take ownership of the translator; m_translators keeps it alive while it is
    // installed. A file that fails to load is neither kept nor named.
    QCoreApplication::installTranslator(translator.get());
    m_translators.push_back(std::move(translator));
    m_names << QFileInfo(path).fileName();
}

Translations::~Translations()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
}
