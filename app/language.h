#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QTranslator;

// The two languages the program speaks: the designed Japanese, which is the
// source text of every operator text, and English from the translations.
enum class Language { Japanese, English };

// The locale's variables as the environment holds them, in the order
// QLocale::system() weighs them.
struct LocaleVariables {
    QString language;   // LANGUAGE, a list such as "en_GB:en"
    QString lcAll;      // LC_ALL
    QString lcMessages; // LC_MESSAGES
    QString lang;       // LANG
};

LocaleVariables localeVariables();

// The language for a locale: Japanese for ja*, for C, C.UTF-8 and POSIX and
// when nothing is set; English for every other language. As the system's
// locale does, LANGUAGE is weighed only when the locale is no C locale.
Language languageOf(const LocaleVariables &locale);

// --language ja|en; nullopt for any other name.
std::optional<Language> languageNamed(const QString &name);

// The translations of one language, installed on the running application for
// as long as this lives. The program's own texts are Japanese as designed;
// in English every "*_en.qm" the program has is loaded: from the installed
// folder beside the program when it is there, otherwise from the copies
// built into the program. The toolkit's own dialogs (the file chooser, the
// input and message boxes' standard buttons) are English unless told
// otherwise: in Japanese the toolkit's Japanese catalogue is loaded from
// Qt's translations folder (Debian's qt6-translations-l10n).
class Translations
{
public:
    explicit Translations(Language language);
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // The files loaded, by name (korvela_en.qm, ..., or qtbase_ja.qm).
    QStringList loaded() const { return m_names; }

private:
    void install(const QString &path);

    std::vector<std::unique_ptr<QTranslator>> m_translators;
    QStringList m_names;
};
