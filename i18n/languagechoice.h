#pragma once
// Which language file the program reads: "QVORA.lng" beside the executable when there is one
// (the portable rule: a user's own translation wins); otherwise the shipped file of the
// user's language, chosen by the locale; otherwise the shipped English file, which completes
// the built-in texts (the status line's built-in text is not English).
#include <QString>
#include <QStringList>

// The locale that chooses messages, in the POSIX order: LC_ALL, else LC_MESSAGES, else LANG.
QString MessagesLocale();

// "de_DE.UTF-8" -> "de"; "C", "POSIX", an empty name or anything that is not a language code
// (two or three letters) -> "en".
QString LanguageCode(const QString &locale);

// The folders that hold the shipped language files, for an executable in exeFolder (ending in
// "/"): "lang/" beside it (the build folder, a portable copy) and "../share/qvora/lang/"
// (an installed program).
QStringList ShippedLanguageFolders(const QString &exeFolder);

// The language file's path by the rules above; empty when there is none at all.
QString ChooseLanguageFile(const QString &exeFolder, const QString &locale);
