/*
 * The locale is cut down to its lowercase language prefix. That code, then "en", is tried in every
 * shipped folder in turn, so a file for the user's language in either folder wins over English in
 * the first folder.
 */
#include "i18n/languagechoice.h"

#include <QDir>
#include <QFileInfo>

QString MessagesLocale()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString LanguageCode(const QString &locale)
{
    qsizetype end = 0;
    // Only lowercase ASCII letters count. "de_DE.UTF-8" stops at '_' with end 2 and gives "de",
    // while "DE" and "C" stop at 0.
    while (end < locale.size() && locale.at(end) >= u'a' && locale.at(end) <= u'z')
        ++end;
    const bool separated = end == locale.size() || locale.at(end) == u'_' || locale.at(end) == u'.' ||
                           locale.at(end) == u'@';
    // A longer run such as "deutsch" gives end 7, and "de-DE" ends at a hyphen; both fall back to
    // "en".
    if (end < 2 || end > 3 || !separated)
        return QStringLiteral("en");
    return locale.left(end);
}

QStringList ShippedLanguageFolders(const QString &exeFolder)
{
    return {exeFolder + QStringLiteral("lang/"),
            QDir::cleanPath(exeFolder + QStringLiteral("../share/qvora/lang")) + u'/'};
}

QString ChooseLanguageFile(const QString &exeFolder, const QString &locale)
{
    const QString beside = exeFolder + QStringLiteral("QVORA.lng");
    if (QFileInfo::exists(beside))
        return beside;
    const QString code = LanguageCode(locale);
    for (const QString &wanted : {code, QStringLiteral("en")}) {
        for (const QString &folder : ShippedLanguageFolders(exeFolder)) {
            const QString path = folder + wanted + QStringLiteral(".lng");
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}
